// Far addresses as the dialog tables store them: a 16-bit selector and a 16-bit offset, four
// bytes, resolved through a table of mapped blocks. A table entry thus keeps its byte layout on
// any machine, and an address that points outside its block resolves to nothing instead of
// touching memory it does not own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace virella {

#pragma pack(push, 1)
struct FarPtr {
    uint16_t offset = 0;
    uint16_t selector = 0; // 0 = null
    bool null() const { return selector == 0; }
    FarPtr plus(uint32_t bytes) const { return FarPtr{uint16_t(offset + bytes), selector}; }
};
#pragma pack(pop)
static_assert(sizeof(FarPtr) == 4);
static_assert(offsetof(FarPtr, offset) == 0 && offsetof(FarPtr, selector) == 2);

class FarMemory {
  public:
    static constexpr uint32_t kMaxBlock = 0x10000; // one selector spans 64 KB

    // Maps a block at a new selector and returns its address; null when the block is larger
    // than one selector spans or every selector is taken. Blocks that are only read are mapped
    // the same way: nothing here writes through an address.
    FarPtr map(const void* base, uint32_t size);
    // Moves an existing selector to another block (a table that grew).
    bool remap(FarPtr address, const void* base, uint32_t size);

    // The bytes at the address when `bytes` of them lie inside its block; nullptr otherwise.
    void* resolve(FarPtr address, uint32_t bytes) const;
    template <class T> T* at(FarPtr address) const {
        return static_cast<T*>(resolve(address, sizeof(T)));
    }
    // A NUL-terminated string that ends inside its block; nullptr otherwise.
    const char* string_at(FarPtr address) const;

  private:
    struct Block {
        const void* base;
        uint32_t size;
    };
    std::vector<Block> blocks_; // selector s is blocks_[s - 1]
};

} // namespace virella

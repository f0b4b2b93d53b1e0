// System-exclusive chains: 516-byte blocks reached through 16-bit handles, as events store them.
#pragma once
#include "model/event.h"

#include <cstdint>
#include <span>
#include <vector>

namespace virella {

class SysexTable {
  public:
    static constexpr uint32_t kMaxBlocks = 0xFFFF; // handles 1..65535

    // Builds a chain of the bytes, 512 to a block. Returns its handle, 0 for no bytes; ok is
    // false (and nothing is kept) when the table has no free handles left.
    uint16_t create(std::span<const uint8_t> bytes, bool& ok);

    // Builds a chain byte by byte; end_block() closes the current block early.
    class Builder {
      public:
        explicit Builder(SysexTable& table) : table_(table) {}
        bool push(uint8_t byte);
        void end_block() { open_ = false; }
        uint16_t finish() { return first_; }
        void abandon();

      private:
        SysexTable& table_;
        uint16_t first_ = 0;
        uint16_t last_ = 0;
        bool open_ = false;
    };

    bool valid(uint16_t handle) const;
    uint32_t length(uint16_t handle) const;
    // Appends the chain's bytes in order.
    void append_to(uint16_t handle, std::vector<uint8_t>& out) const;
    std::vector<uint8_t> bytes(uint16_t handle) const;
    void release(uint16_t handle);
    // A new chain with the same bytes; 0 on no data or no free handles.
    uint16_t copy(uint16_t handle);
    void clear();
    uint32_t blocks_in_use() const { return uint32_t(blocks_.size() - free_.size()); }

    const SysexBlock* block(uint16_t handle) const;

  private:
    uint16_t allocate();
    SysexBlock* block_mut(uint16_t handle);

    std::vector<SysexBlock> blocks_; // handle h is blocks_[h - 1]
    std::vector<uint8_t> live_;
    std::vector<uint16_t> free_;
};

} // namespace virella

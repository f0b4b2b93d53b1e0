/*
 * Emulates selector and offset addressing over ordinary pointers. Each mapped block gets a
 * selector, and lookups check the selector and the bounds before giving out a pointer. Blocks are
 * borrowed, not copied.
 */
#include "dialogs/far_memory.h"

#include <cstring>

namespace virella {

FarPtr FarMemory::map(const void* base, uint32_t size) {
    if (size > kMaxBlock || blocks_.size() >= 0xFFFF) return {};
    blocks_.push_back(Block{base, size});
    // The selector is the block count after the push, so it starts at 1 and selector - 1 indexes
    // blocks_.
    return FarPtr{0, uint16_t(blocks_.size())};
}

// Keeps the selector, so addresses already handed out see the new block.
bool FarMemory::remap(FarPtr address, const void* base, uint32_t size) {
    if (address.null() || address.selector > blocks_.size() || size > kMaxBlock) return false;
    blocks_[address.selector - 1] = Block{base, size};
    return true;
}

void* FarMemory::resolve(FarPtr address, uint32_t bytes) const {
    if (address.null() || address.selector > blocks_.size()) return nullptr;
    const Block& b = blocks_[address.selector - 1];
    // The 64-bit sum cannot wrap, however large bytes is.
    if (b.base == nullptr || uint64_t(address.offset) + bytes > b.size) return nullptr;
    return const_cast<char*>(static_cast<const char*>(b.base)) + address.offset;
}

const char* FarMemory::string_at(FarPtr address) const {
    if (address.null() || address.selector > blocks_.size()) return nullptr;
    const Block& b = blocks_[address.selector - 1];
    if (b.base == nullptr || address.offset >= b.size) return nullptr;
    const char* s = static_cast<const char*>(b.base) + address.offset;
    // A string counts only if its terminator lies inside the block.
    return std::memchr(s, 0, b.size - address.offset) ? s : nullptr;
}

} // namespace virella

/*
 * Holds a message as a list of blocks, with the offset of each block's first byte in starts_ and
 * the total in length_. Reads, overwrites and cuts find their block by a binary search of starts_,
 * so the three members must agree after every change. No block is left empty, which keeps the
 * starts strictly rising. A chain from the song's table is copied in, edited here and written back
 * as a new chain.
 */
#include "sysex/sysex_data.h"

#include <algorithm>

namespace virella::sysex {

SysexData SysexData::from_chain(const SysexTable& table, uint16_t handle) {
    SysexData d;
    // The step limit ends the walk even if the next handles form a loop.
    for (uint32_t steps = 0; handle != 0 && steps < SysexTable::kMaxBlocks; ++steps) {
        const SysexBlock* b = table.block(handle);
        if (!b) break;
        const uint32_t n = std::min<uint32_t>(b->count, kBlockBytes);
        if (n > 0) d.blocks_.emplace_back(b->data, b->data + n);
        handle = b->next;
    }
    d.renumber();
    return d;
}

SysexData SysexData::from_blocks(const std::vector<std::vector<uint8_t>>& blocks) {
    SysexData d;
    for (const auto& b : blocks)
        if (!b.empty()) d.blocks_.push_back(b);
    d.renumber();
    return d;
}

void SysexData::renumber() {
    starts_.clear();
    length_ = 0;
    for (const auto& b : blocks_) {
        starts_.push_back(length_);
        length_ += uint32_t(b.size());
    }
}

size_t SysexData::block_of(uint32_t offset) const {
    // Finds the first start above offset and steps back one: with starts 0 and 100, offset 99
    // gives block 0 and offset 100 gives block 1.
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return size_t(it - starts_.begin()) - 1;
}

std::optional<uint8_t> SysexData::at(uint32_t offset) const {
    if (offset >= length_) return std::nullopt;
    const size_t i = block_of(offset);
    return blocks_[i][offset - starts_[i]];
}

bool SysexData::set(uint32_t offset, uint8_t value) {
    if (value >= 0x80 || offset >= kMaxBytes) return false;
    if (offset < length_) {
        const size_t i = block_of(offset);
        blocks_[i][offset - starts_[i]] = value;
        return true;
    }
    // Each pass fills one block. With 510 bytes in one block and offset 515, the first pass adds 2
    // zeros; the second opens a block at 512, adds 3 zeros and then the value, for a length of
    // 516.
    while (length_ <= offset) {
        if (blocks_.empty() || blocks_.back().size() >= kBlockBytes) {
            starts_.push_back(length_);
            blocks_.emplace_back();
            blocks_.back().reserve(kBlockBytes);
        }
        auto& last = blocks_.back();
        const uint32_t room = kBlockBytes - uint32_t(last.size());
        const uint32_t zeros = std::min(room, offset - length_);
        last.insert(last.end(), zeros, 0);
        length_ += zeros;
        // When the zeros reach offset just as the block fills up, the value waits for the next
        // pass and goes into a new block.
        if (length_ == offset && last.size() < kBlockBytes) {
            last.push_back(value);
            ++length_;
        }
    }
    return true;
}

bool SysexData::trim(uint32_t offset) {
    if (offset >= length_) return false;
    const size_t i = block_of(offset);
    blocks_[i].resize(offset - starts_[i]);
    // A cut at a block's first byte leaves that block empty, so it is dropped as well; a cut at 0
    // leaves no blocks.
    blocks_.resize(blocks_[i].empty() ? i : i + 1);
    renumber();
    return true;
}

std::vector<uint8_t> SysexData::bytes() const {
    std::vector<uint8_t> out;
    out.reserve(length_);
    for (const auto& b : blocks_) out.insert(out.end(), b.begin(), b.end());
    return out;
}

std::vector<uint8_t> SysexData::message() const {
    std::vector<uint8_t> out;
    out.reserve(length_ + 2);
    out.push_back(0xF0);
    for (const auto& b : blocks_) out.insert(out.end(), b.begin(), b.end());
    out.push_back(0xF7);
    return out;
}

// Blocks are closed one by one so that short ones stay short in the chain. Callers must look at
// ok, since 0 is also the result for empty data.
uint16_t SysexData::store(SysexTable& table, bool& ok) const {
    SysexTable::Builder chain(table);
    for (const auto& b : blocks_) {
        for (uint8_t v : b)
            if (!chain.push(v)) {
                chain.abandon();
                ok = false;
                return 0;
            }
        chain.end_block();
    }
    ok = true;
    return chain.finish();
}

} // namespace virella::sysex

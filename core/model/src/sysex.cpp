/*
 * Stores sysex messages as chains of fixed-size blocks linked by 16-bit handles. A handle is the
 * block's index plus one, which leaves 0 to mean both the end of a chain and no block. Released
 * blocks go on a free list that allocate uses before it grows the table, while live_ tells blocks
 * in use from free ones. A chain is written whole by create or byte by byte through Builder, and
 * belongs to whoever holds its first handle until release.
 */
#include "model/sysex.h"

#include <algorithm>
#include <cstring>

namespace virella {

uint16_t SysexTable::allocate() {
    uint16_t h = 0;
    if (!free_.empty()) {
        h = free_.back();
        free_.pop_back();
    } else {
        if (blocks_.size() >= kMaxBlocks) return 0;
        blocks_.emplace_back();
        live_.push_back(0);
        h = uint16_t(blocks_.size());
    }
    SysexBlock& b = blocks_[h - 1];
    // A reused block still holds its former contents; clearing it resets count and next, so the
    // new chain starts empty and ends here.
    std::memset(&b, 0, sizeof b);
    live_[h - 1] = 1;
    return h;
}

bool SysexTable::valid(uint16_t handle) const {
    return handle != 0 && handle <= blocks_.size() && live_[handle - 1];
}

const SysexBlock* SysexTable::block(uint16_t handle) const {
    return valid(handle) ? &blocks_[handle - 1] : nullptr;
}

SysexBlock* SysexTable::block_mut(uint16_t handle) {
    return valid(handle) ? &blocks_[handle - 1] : nullptr;
}

bool SysexTable::Builder::push(uint8_t byte) {
    SysexBlock* cur = table_.block_mut(last_);
    // A new block is started for the first byte and whenever the current one is full. If none can
    // be had, the bytes pushed so far stay in their chain until abandon releases them.
    if (!open_ || !cur || cur->count >= sizeof cur->data) {
        const uint16_t h = table_.allocate();
        if (h == 0) return false;
        if (last_ != 0)
            table_.block_mut(last_)->next = h;
        else
            first_ = h;
        last_ = h;
        open_ = true;
        // cur still points at the full block, or at nothing, so it has to be fetched again for the
        // new handle.
        cur = table_.block_mut(h);
    }
    cur->data[cur->count++] = byte;
    return true;
}

void SysexTable::Builder::abandon() {
    table_.release(first_);
    first_ = last_ = 0;
    open_ = false;
}

// Empty input returns 0 with ok true, so only ok tells it apart from running out of blocks. In
// that case the part already built is released.
uint16_t SysexTable::create(std::span<const uint8_t> bytes, bool& ok) {
    ok = true;
    uint16_t first = 0, last = 0;
    for (size_t i = 0; i < bytes.size(); i += sizeof(SysexBlock::data)) {
        const size_t n = std::min(bytes.size() - i, sizeof(SysexBlock::data));
        const uint16_t h = allocate();
        if (h == 0) {
            release(first);
            ok = false;
            return 0;
        }
        SysexBlock& blk = blocks_[h - 1];
        std::memcpy(blk.data, bytes.data() + i, n);
        blk.count = uint16_t(n);
        if (last != 0)
            blocks_[last - 1].next = h;
        else
            first = h;
        last = h;
    }
    return first;
}

// Walks a chain, guarding against a cycle by the number of blocks there are.
template <typename F> static void walk(const SysexTable& t, uint16_t h, uint32_t limit, F&& f) {
    for (uint32_t steps = 0; h != 0 && steps < limit; ++steps) {
        const SysexBlock* b = t.block(h);
        if (!b) return;
        f(*b);
        h = b->next;
    }
}

uint32_t SysexTable::length(uint16_t handle) const {
    uint32_t n = 0;
    walk(*this, handle, uint32_t(blocks_.size()),
         [&](const SysexBlock& b) { n += std::min<uint32_t>(b.count, sizeof b.data); });
    return n;
}

void SysexTable::append_to(uint16_t handle, std::vector<uint8_t>& out) const {
    walk(*this, handle, uint32_t(blocks_.size()), [&](const SysexBlock& b) {
        out.insert(out.end(), b.data, b.data + std::min<size_t>(b.count, sizeof b.data));
    });
}

std::vector<uint8_t> SysexTable::bytes(uint16_t handle) const {
    std::vector<uint8_t> out;
    append_to(handle, out);
    return out;
}

void SysexTable::release(uint16_t handle) {
    for (uint32_t steps = 0; handle != 0 && steps < blocks_.size(); ++steps) {
        SysexBlock* b = block_mut(handle);
        // A block already released stops the walk, so releasing a chain twice does not put its
        // handles on the free list twice.
        if (!b) return;
        const uint16_t next = b->next;
        live_[handle - 1] = 0;
        free_.push_back(handle);
        handle = next;
    }
}

uint16_t SysexTable::copy(uint16_t handle) {
    const std::vector<uint8_t> data = bytes(handle);
    bool ok = false;
    return create(data, ok);
}

// Numbering starts again from 1, so handles kept from before must be dropped; new_song erases the
// tracks first.
void SysexTable::clear() {
    blocks_.clear();
    live_.clear();
    free_.clear();
}

} // namespace virella

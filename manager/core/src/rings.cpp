/*
 * Fixes a ring's capacity from the block it came with, then measures each header reading against
 * that capacity before bytes are appended. An append works from one snapshot held in locals and
 * moves the write index last, so a reader sees the new bytes only once they are in place.
 */
#include "rings.h"

namespace midiplx {

RingView::RingView(RingBlock block) : ring_(block.ring) {
    if (!block.ring) return;
    if (block.block_bytes == 0) {
        capacity_ = ring::load_size(block.ring);
    } else if (block.block_bytes > RINGBUF_HEADER_SIZE) {
        const size_t n = block.block_bytes - RINGBUF_HEADER_SIZE;
        capacity_ = uint32_t(n > 0xFFFF ? 0xFFFF : n);
    }
}

RingSnap RingView::snapshot() const {
    RingSnap s;
    if (!ring_) return s;
    s.size = ring::load_size(ring_);
    s.write = ring::load_write(ring_);
    s.read = ring::load_read(ring_);
    s.data = ringbuf_data(ring_);
    s.ok = s.size != 0 && s.size <= capacity_ && s.write < s.size;
    return s;
}

Append RingView::append(const uint8_t* bytes, int n) const {
    const RingSnap r = snapshot();
    if (!r.ok || r.read >= r.size) return Append::unusable;
    // With size 8 and 4 bytes used, 3 more fit but 4 do not.
    if (n >= int(r.size) - int(ring::used(r.size, r.write, r.read))) return Append::no_room;
    const bool was_empty = r.write == r.read;
    uint16_t w = r.write;
    for (int i = 0; i < n; ++i) {
        r.data[w] = bytes[i];
        w = ring::advance(w, r.size);
    }
    ring::store_write(ring_, w);
    return was_empty ? Append::stored_in_empty : Append::stored;
}

int16_t RingView::store(bool timed, const uint8_t* message, int16_t port, size_t length) const {
    if (!ring_) return 0;
    return store_midi_out(ring_, capacity_, timed, message, port, length);
}

void RingView::empty() const {
    if (!ring_) return;
    ring::store_read(ring_, 0);
    ring::store_write(ring_, 0);
}

void OwnedRing::allocate(uint16_t size) {
    block_.assign(RINGBUF_BLOCK_SIZE(size), 0);
    RINGBUF* r = reinterpret_cast<RINGBUF*>(block_.data());
    r->size = size;
    // A block length of 0 takes the capacity from the size field, so that field must be written
    // first.
    view_ = RingView(RingBlock{r, 0});
}

void OwnedRing::release() {
    // Detached first, so the view never points into a cleared block.
    view_.detach();
    block_.clear();
}

} // namespace midiplx

/*
 * Keeps a private copy of the tempo map found in a client's ring and decodes its entries by byte
 * offset. Two copies alternate: take and release prepare the idle one and then switch current_, so
 * entry reads from a finished copy. The read position is mirrored into the ring while one is
 * attached.
 */
#include "tempo_map.h"

#include "state.h"

#include <cstring>

namespace midiplx {

namespace {
constexpr size_t max_map_bytes = 0xFFFF;
} // namespace

// Both copies hold the largest map a ring can carry, so that a hand-over never allocates.
TempoMap::TempoMap() {
    for (Copy& c : copies_) c.data.assign(max_map_bytes, 0);
}

void TempoMap::take(const RingView& view) {
    Copy& next = copies_[1 - current_];
    next.size = next.used = 0;
    if (view.ring()) {
        const uint16_t size = ring::load_size(view.ring());
        const uint16_t write = ring::load_write(view.ring());
        if (size != 0 && size <= view.capacity()) {
            next.size = size;
            next.used = write < size ? write : size;
            std::memcpy(next.data.data(), ringbuf_data(view.ring()), next.used);
        }
    }
    current_ = 1 - current_;
    buffer_ = view.ring();
    set_read(0);
}

void TempoMap::release() {
    copies_[1 - current_].size = copies_[1 - current_].used = 0;
    current_ = 1 - current_;
    buffer_ = nullptr;
    read_ = 0;
}

bool TempoMap::entry(uint32_t at, TempoEntry& e) const {
    const Copy& c = current();
    // An entry cut off by the end of the used bytes is refused like the end mark.
    if (at >= c.used || c.data[at] == CONDUCTOR_END || at + CONDUCTOR_EVENT_SIZE > c.used)
        return false;
    const uint8_t* p = c.data.data() + at;
    e.kind = p[0];
    e.time = uint32_t(p[1]) | uint32_t(p[2]) << 8 | uint32_t(p[3]) << 16 | uint32_t(p[4]) << 24;
    e.value = uint16_t(p[5] | p[6] << 8);
    return true;
}

void TempoMap::set_read(uint32_t at) {
    const uint16_t size = current().size;
    // A position at or past the size wraps to 0, not to the remainder.
    read_ = uint16_t(size == 0 || at >= size ? 0 : at);
    if (buffer_) ring::store_read(buffer_, read_);
}

} // namespace midiplx

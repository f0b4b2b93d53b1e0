// Writing records straight into a ring block the manager drains: room by the manager's rule
// (the ring never becomes full, so write == read always means empty), bytes first, the write
// index last.
#pragma once
#include <midiplx/types.h>

#include <cstdint>
#include <span>

namespace virella::ring_io {

inline uint16_t room(RINGBUF* r) {
    const uint16_t size = midiplx::ring::load_size(r);
    const uint16_t space =
        midiplx::ring::free_space(size, midiplx::ring::load_write(r), midiplx::ring::load_read(r));
    return space > 0 ? uint16_t(space - 1) : 0;
}

inline bool empty(RINGBUF* r) {
    return midiplx::ring::load_write(r) == midiplx::ring::load_read(r);
}

// Writes all of bytes or nothing.
inline bool put(RINGBUF* r, std::span<const uint8_t> bytes) {
    if (bytes.size() > room(r)) return false;
    const uint16_t size = midiplx::ring::load_size(r);
    uint16_t w = midiplx::ring::load_write(r);
    if (w >= size) w = 0;
    uint8_t* data = ringbuf_data(r);
    for (uint8_t b : bytes) {
        data[w] = b;
        w = midiplx::ring::advance(w, size);
    }
    midiplx::ring::store_write(r, w);
    return true;
}

// Both indices to 0: only while the manager does not drain the ring (clock stopped).
inline void reset(RINGBUF* r) {
    midiplx::ring::store_read(r, 0);
    midiplx::ring::store_write(r, 0);
}

} // namespace virella::ring_io

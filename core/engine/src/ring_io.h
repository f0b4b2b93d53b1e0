// Writing records straight into a ring block the manager drains: room by the manager's rule
// (the ring never becomes full, so write == read always means empty), bytes first, the write
// index last.
#pragma once
#include <layouts/ring.h>

#include <cstdint>
#include <span>

namespace virella::ring_io {

inline uint16_t room(RINGBUF* r) {
    const uint16_t size = layouts::ring::load_size(r);
    const uint16_t space =
        layouts::ring::free_space(size, layouts::ring::load_write(r), layouts::ring::load_read(r));
    return space > 0 ? uint16_t(space - 1) : 0;
}

inline bool empty(RINGBUF* r) {
    return layouts::ring::load_write(r) == layouts::ring::load_read(r);
}

// Writes all of bytes or nothing.
inline bool put(RINGBUF* r, std::span<const uint8_t> bytes) {
    if (bytes.size() > room(r)) return false;
    const uint16_t size = layouts::ring::load_size(r);
    uint16_t w = layouts::ring::load_write(r);
    if (w >= size) w = 0;
    uint8_t* data = ringbuf_data(r);
    for (uint8_t b : bytes) {
        data[w] = b;
        w = layouts::ring::advance(w, size);
    }
    layouts::ring::store_write(r, w);
    return true;
}

// Both indices to 0: only while the manager does not drain the ring (clock stopped).
inline void reset(RINGBUF* r) {
    layouts::ring::store_read(r, 0);
    layouts::ring::store_write(r, 0);
}

} // namespace virella::ring_io

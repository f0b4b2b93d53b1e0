// Writing messages into a client's output ring (STOREMIDIOUT) and reporting its fill.
#include "state.h"

namespace midiplx {

int16_t store_midi_out(RINGBUF* r, size_t capacity, bool timed, const uint8_t* message,
                       int16_t port, size_t length) {
    if (!r || !message || length == 0) return 0;
    uint16_t size = ring::load_size(r);
    uint16_t w0 = ring::load_write(r), read = ring::load_read(r);
    if (size == 0 || size > capacity || w0 >= size || read >= size) return 0;
    uint8_t* data = ringbuf_data(r);
    uint16_t room = ring::free_space(size, w0, read);
    uint8_t b = message[0];
    int fixed = b >= 0x80 ? midi_data_length(b) : -1;
    int need = b < 0x80 ? 3 : fixed >= 0 ? fixed + (timed ? 8 : 4) : (timed ? 7 : 3);
    if (room < need) return 0;

    uint16_t w = w0;
    auto put = [&](uint8_t v) {
        data[w] = v;
        w = ring::advance(w, size);
    };
    auto publish = [&] {
        if (ring::load_write(r) == w0) ring::store_write(r, w);
    };
    if (b == MIDIPLX_DATA_END) {
        put(b);
        publish();
        return 1;
    }
    size_t pos = 0;
    if (b >= 0x80) {
        size_t header = 1 + (timed ? 4 : 0) + size_t(fixed > 0 ? fixed : 0);
        if (length < header) return 0; // the caller's message is shorter than its record
        put(b);
        put(uint8_t(port));
        pos = 1;
        if (timed)
            for (int k = 0; k < 4; ++k) put(message[pos++]);
        if (fixed >= 0) {
            for (int k = 0; k < fixed; ++k) put(message[pos++]);
            publish();
            return int16_t(pos);
        }
        // An untimed client's variable part starts at the status byte itself: it ends at once.
        if (!timed) pos = 0;
    }
    while (pos < length && message[pos] < 0x80 && ring::advance(w, size) != read) {
        put(message[pos++]);
        if (pos >= 0x7FFF) break; // the count must fit the result
    }
    if (pos < length && message[pos] >= 0x80) ++pos; // the ending byte counts as consumed
    publish();
    return int16_t(pos);
}

int16_t ManagerState::store_out(int16_t handle, const uint8_t* message, int16_t port,
                                size_t length) {
    Client* c = client(handle);
    return c ? c->out.store(c->timed(), message, port, length) : 0;
}

int16_t ManagerState::out_buffer_status(int16_t handle) {
    Client* c = client(handle);
    if (!c) return -1;
    RingSnap s = c->out.snapshot();
    if (!s.ok || s.read >= s.size) return -1;
    return int16_t(ring::used(s.size, s.write, s.read) - 1);
}

} // namespace midiplx

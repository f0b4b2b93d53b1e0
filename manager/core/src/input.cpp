// The input exports: reading a client's input ring, and the per-port filters, channel
// overrides, thru destinations and active flags with their notices.
#include "state.h"

namespace midiplx {

namespace {
constexpr uint8_t mask_all = CF_TICKTIME | CF_MSECTIME | CF_IMMEDIATE | CF_SYSEXONLY;
int64_t port_value(int16_t port, int value) {
    return int64_t(uint16_t(port)) | int64_t(uint16_t(value)) << 16;
}
} // namespace

// The start-up thru destination: output port 0, unless it does not exist or its driver forbids
// echoing input to it.
int8_t ManagerState::default_thru() const {
    if (!ports.out_usable(0)) return -1;
    return ports.out_driver(0).no_thru ? int8_t(-1) : int8_t(0);
}

int16_t ManagerState::in_buffer_status(int16_t handle) {
    Client* c = client(handle);
    if (!c) return -1;
    RingSnap s = c->in.snapshot();
    if (!s.ok || s.read >= s.size) return 0;
    return int16_t(ring::used(s.size, s.write, s.read));
}

// The record at the read index: a message record is its header (status, port, and the time
// for timed clients) and the data bytes its status takes, or, for 0xF0..0xFF, the data bytes
// that follow up to the next status byte or the write index. Data bytes where a record begins
// continue system exclusive. Every byte up to the write index counts.
int16_t ManagerState::in_message_length(int16_t handle) {
    Client* c = client(handle);
    if (!c) return 0;
    RingSnap s = c->in.snapshot();
    if (!s.ok || s.read >= s.size || s.read == s.write) return 0;
    const uint16_t used = ring::used(s.size, s.write, s.read);
    uint16_t i = s.read;
    const uint8_t b = s.data[i];
    int length = 0;
    if (b >= 0x80) {
        const int header = ring::record_header_size(c->timed());
        const int fixed = midi_data_length(b);
        if (fixed >= 0) return used >= header + fixed ? int16_t(header + fixed) : 0;
        if (used < header) return 0; // records are published whole
        length = header;
        for (int k = 0; k < header; ++k) i = ring::advance(i, s.size);
    }
    while (i != s.write && s.data[i] < 0x80) {
        ++length;
        i = ring::advance(i, s.size);
    }
    return int16_t(length);
}

// Copies the next record, at most size bytes. The read index moves past what was copied; a
// message record of fixed length that does not fit is passed over whole, since its rest could
// not be told from a record of its own.
int16_t ManagerState::in_message(int16_t handle, uint8_t* buffer, int16_t size) {
    const int16_t length = in_message_length(handle);
    if (length <= 0 || !buffer || size <= 0) return 0;
    Client* c = client(handle);
    RingSnap s = c->in.snapshot();
    uint16_t i = s.read;
    const bool fixed = midi_data_length(s.data[i]) >= 0;
    int16_t n = 0;
    for (int16_t k = 0; k < length; ++k) {
        if (n < size)
            buffer[n++] = s.data[i];
        else if (!fixed)
            break;
        i = ring::advance(i, s.size);
    }
    c->in.consume_to(i);
    return n;
}

void ManagerState::set_thru(int16_t on) {
    thru_on = on;
    broadcast(mask_all, PXM_SETTING, MS_THRU, uint16_t(on));
}

void ManagerState::set_in_filters(int16_t port, uint16_t bits) {
    if (!ports.in_exists(port)) return;
    ports.settings(port).filter = bits;
    broadcast(mask_all, PXM_SETTING, PXS_INFILTERS, port_value(port, bits));
}

void ManagerState::set_in_channel(int16_t port, int16_t channel) {
    if (!ports.in_exists(port)) return;
    uint8_t ch = channel >= 0 && channel <= 15 ? uint8_t(channel) : 255;
    ports.settings(port).channel = ch;
    broadcast(mask_all, PXM_SETTING, PXS_INCHANNEL, port_value(port, ch));
}

int16_t ManagerState::get_in_filters(int16_t port) {
    return ports.in_exists(port) ? int16_t(ports.settings(port).filter) : -1;
}

int16_t ManagerState::get_in_channel(int16_t port) {
    return ports.in_exists(port) ? int16_t(ports.settings(port).channel) : -1;
}

int16_t ManagerState::activate_input(int16_t port, int16_t on) {
    if (!ports.in_exists(port)) return 0;
    const PORTDRIVER& d = ports.in_driver(port);
    if (ports.driver_installed(ports.in(port).slot) && d.ActivateIn) d.ActivateIn(port, on);
    ports.settings(port).active = on;
    broadcast(mask_all, PXM_SETTING, PXS_INACTIVE, port_value(port, on));
    return on;
}

int16_t ManagerState::input_active(int16_t port) {
    return ports.in_exists(port) ? ports.settings(port).active : 0;
}

int16_t ManagerState::set_in_thru(int16_t in_port, int16_t out_port) {
    int16_t dest = ports.out_exists(out_port) ? out_port : -1;
    if (!ports.in_exists(in_port)) return -1; // no such input: nothing set
    if (dest >= 0 && ports.out_driver(dest).no_thru) return ports.settings(in_port).thru;
    ports.settings(in_port).thru = int8_t(dest);
    broadcast(mask_all, PXM_SETTING, PXS_INTHRU, port_value(in_port, dest));
    return dest;
}

int16_t ManagerState::get_in_thru(int16_t in_port) {
    return ports.in_exists(in_port) ? ports.settings(in_port).thru : -1;
}

} // namespace midiplx

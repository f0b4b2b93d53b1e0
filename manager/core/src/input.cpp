// The input exports. The port parsers are not built yet: received bytes are accepted and
// dropped, so the clients' input rings stay as their owners left them. The per-port filters,
// channel overrides, thru destinations and active flags are kept, reported and announced.
#include "state.h"

#include "platform/portbus.h"

namespace midiplx {

namespace {
constexpr uint8_t mask_all = CF_TICKTIME | CF_MSECTIME | CF_IMMEDIATE | CF_SYSEXONLY;
int64_t port_value(int16_t port, int value) {
    return int64_t(uint16_t(port)) | int64_t(uint16_t(value)) << 16;
}
} // namespace

extern "C" void midiplx_store_in_bytes(int16_t byte, int16_t port) {
    platform::InterruptGuard guard;
    if (ManagerState* m = active_manager()) m->store_in_byte(byte, port);
}

void ManagerState::reset_input_ports() {
    for (InPortSettings& s : in_settings) s = InPortSettings{0x00FF, 255, -1, 1};
}

void ManagerState::store_in_byte(int16_t, int16_t) {}

int16_t ManagerState::in_buffer_status(int16_t handle) {
    Client* c = client(handle);
    if (!c) return -1;
    RingSnap s = snapshot(c->in);
    if (!s.ok || s.read >= s.size) return 0;
    return int16_t(ring::used(s.size, s.write, s.read));
}

int16_t ManagerState::in_message_length(int16_t handle) {
    Client* c = client(handle);
    if (!c) return 0;
    RingSnap s = snapshot(c->in);
    if (!s.ok || s.read >= s.size || s.read == s.write) return 0;
    auto next = [&](uint16_t i) { return ring::advance(i, s.size); };
    uint16_t i = s.read;
    uint8_t b = s.data[i];
    int fixed = midi_data_length(b);
    if (b >= 0x80 && fixed >= 0) return int16_t(2 + fixed + (c->timed() ? 4 : 0));
    int length = 0;
    if (b >= 0x80) {
        int header = c->timed() ? 6 : 2;
        length = header - 1;
        for (int k = 0; k < header && i != s.write; ++k) i = next(i);
    }
    // Data bytes count up to the first status byte, except the last one before write.
    while (i != s.write && s.data[i] < 0x80) {
        if (next(i) != s.write) ++length;
        i = next(i);
    }
    return int16_t(length);
}

int16_t ManagerState::in_message(int16_t handle, uint8_t* buffer, int16_t size) {
    int16_t length = in_message_length(handle);
    if (length <= 0 || !buffer || size <= 0) return 0;
    Client* c = client(handle);
    RingSnap s = snapshot(c->in);
    uint16_t i = s.read;
    int16_t n = 0;
    while (n < length && n < size && i != s.write) {
        buffer[n++] = s.data[i];
        i = ring::advance(i, s.size);
    }
    ring::store_read(c->in.ring, i);
    return n;
}

void ManagerState::set_thru(int16_t on) {
    thru_on = on;
    broadcast(mask_all, PXM_SETTING, MS_THRU, uint16_t(on));
}

void ManagerState::set_in_filters(int16_t port, uint16_t bits) {
    if (port < 0 || port >= in_count) return;
    in_settings[port].filter = bits;
    broadcast(mask_all, PXM_SETTING, PXS_INFILTERS, port_value(port, bits));
}

void ManagerState::set_in_channel(int16_t port, int16_t channel) {
    if (port < 0 || port >= in_count) return;
    uint8_t ch = channel >= 0 && channel <= 15 ? uint8_t(channel) : 255;
    in_settings[port].channel = ch;
    broadcast(mask_all, PXM_SETTING, PXS_INCHANNEL, port_value(port, ch));
}

int16_t ManagerState::get_in_filters(int16_t port) {
    return port >= 0 && port < in_count ? int16_t(in_settings[port].filter) : -1;
}

int16_t ManagerState::get_in_channel(int16_t port) {
    return port >= 0 && port < in_count ? int16_t(in_settings[port].channel) : -1;
}

int16_t ManagerState::activate_input(int16_t port, int16_t on) {
    if (port < 0 || port >= in_count) return 0;
    const PortRef& p = in_ports[port];
    if (driver_installed(p.slot) && drivers[p.slot].record.ActivateIn)
        drivers[p.slot].record.ActivateIn(port, on);
    in_settings[port].active = on;
    broadcast(mask_all, PXM_SETTING, PXS_INACTIVE, port_value(port, on));
    return on;
}

int16_t ManagerState::input_active(int16_t port) {
    return port >= 0 && port < in_count ? in_settings[port].active : 0;
}

int16_t ManagerState::set_in_thru(int16_t in_port, int16_t out_port) {
    int16_t dest = out_port >= 0 && out_port < out_count ? out_port : -1;
    bool exists = in_port >= 0 && in_port < in_count;
    if (dest >= 0 && drivers[out_ports[dest].slot].record.no_thru)
        return exists ? in_settings[in_port].thru : -1;
    if (exists) {
        in_settings[in_port].thru = int8_t(dest);
        broadcast(mask_all, PXM_SETTING, PXS_INTHRU, port_value(in_port, dest));
    }
    return dest;
}

int16_t ManagerState::get_in_thru(int16_t in_port) {
    return in_port >= 0 && in_port < in_count ? in_settings[in_port].thru : -1;
}

} // namespace midiplx

// STOREINBYTES: the per-port parsers that turn received bytes into records in every client's
// input ring and in the thru ring. Runs on a driver's receive path with the interrupt lock
// held; allocates nothing.
#include "state.h"

#include "platform/clock.h"
#include "platform/portbus.h"

#include <algorithm>

namespace midiplx {

namespace {

// The filter bit of a channel message kind.
uint16_t filter_bit(uint8_t status) {
    switch (status & 0xF0) {
    case 0x80:
    case 0x90:
        return 0x01;
    case 0xE0:
        return 0x02;
    case 0xB0:
        return 0x04;
    case 0xC0:
        return 0x08;
    default: // 0xA0, 0xD0
        return 0x10;
    }
}

constexpr uint16_t filter_sysex = 0x80;

} // namespace

extern "C" void midiplx_store_in_bytes(int16_t byte, int16_t port) {
    CallGuard guard;
    if (ManagerState* m = active_manager()) m->store_in_byte(byte, port);
}

void ManagerState::reset_input_ports() {
    ports.reset_settings(InPortSettings{0x00FF, 255, -1, 1});
    for (InPortState& s : in_states) s = InPortState{};
}

uint8_t ManagerState::override_status(uint8_t status, int16_t port) const {
    const uint8_t ch = ports.settings(port).channel;
    return status < 0xF0 && ch <= 15 ? uint8_t((status & 0xF0) | ch) : status;
}

// While running, the song position; otherwise where the last start began, so that what is
// played in before a start lands at its beginning.
void ManagerState::stamp(InPortState& s) const {
    const bool now = running && !cue.counting_in;
    s.tick_stamp = now ? clock.ticks() : start.ticks;
    s.ms_stamp = now ? clock.song_ms() : start.ms;
    if (!now || sync_mode != 0 || !timer_installed) return;
    // A device that time-stamps what it receives hands it over standing for its own moment: a
    // message that came before the period last served is stamped where song time was then.
    const uint64_t served = clock.served_moment(), moment = platform::moment_ns();
    // A moment from further back than any device's buffering is taken as now.
    if (moment >= served || served - moment > 100 * ns_per_ms) return;
    const uint64_t back = (served - moment) * clock.multiplier();
    const uint64_t at = back < clock.song_ns() ? clock.song_ns() - back : 0;
    s.tick_stamp = std::min(clock.ticks(), clock.ticks_at(at));
    s.ms_stamp = std::min(clock.song_ms(), clamp_u32(Wide(at / ns_per_ms)));
}

void ManagerState::store_in_byte(int16_t byte, int16_t port) {
    if (!initialised_ || !ports.in_exists(port)) return;
    const uint8_t b = uint8_t(byte);
    InPortState& s = in_states[port];
    if (b >= 0xF8) {
        // Real-time bytes drive the clock from the sync port only, and never reach clients.
        if (port == int16_t(sync_port) && open_timed_clients() > 0) sync_realtime(b);
        return;
    }
    if (b >= 0x80)
        store_status_byte(s, b, port);
    else
        store_data_byte(s, b, port);
}

void ManagerState::store_status_byte(InPortState& s, uint8_t b, int16_t port) {
    if (s.received > 0) post_status(PXST_INCOMPLETE, port);
    s.status = b;
    s.expected = uint16_t(midi_data_length(b) > 0 ? midi_data_length(b) : 0);
    s.received = 0;
    stamp(s);
    const uint16_t filter = ports.settings(port).filter;
    const bool sync = port == int16_t(sync_port);
    if (b < 0xF0) {
        s.state = (filter & filter_bit(b)) ? in_collect : in_drop;
    } else if ((b == 0xF0 || b == 0xF7) && (filter & filter_sysex)) {
        s.notify = true;
        s.state = in_sysex;
        s.expected = 0;
        deliver(s, port);
        if (b == 0xF7) {
            s.state = in_drop;
            s.notify = true;
        }
    } else if (sync && b == 0xF2) {
        s.state = in_sync;
        s.expected = 2;
    } else if (sync && b == 0xF1) {
        s.expected = 1;
        s.state = sync_mode == 2 ? in_sync : in_drop;
    } else if (sync && b == 0xF3) {
        s.state = in_collect; // song select reaches the clients
        s.expected = 1;
    } else {
        s.state = in_drop;
    }
}

void ManagerState::store_data_byte(InPortState& s, uint8_t b, int16_t port) {
    switch (s.state) {
    case in_sysex:
        append_sysex_byte(b);
        s.received = 0;
        return;
    case in_sync:
        if (s.received < 0) s.received = 0;
        if (s.received < int16_t(sizeof s.data)) s.data[s.received] = b;
        if (++s.received < int16_t(s.expected)) return;
        if (s.received > int16_t(s.expected)) post_status(PXST_SYNCOVERRUN, port);
        sync_message(s);
        s.received = 0;
        return;
    case in_collect:
        if (s.received < 0) { // running status: a new message begins
            s.received = 0;
            stamp(s);
        }
        if (s.received < int16_t(sizeof s.data)) s.data[s.received] = b;
        if (++s.received < int16_t(s.expected)) return;
        if (s.received > int16_t(s.expected)) post_status(PXST_CHANNELOVERRUN, port);
        deliver(s, port);
        return;
    default:
        return;
    }
}

bool ManagerState::append_input(Client& c, const uint8_t* bytes, int n, bool notify) {
    const Append a = c.in.append(bytes, n);
    if (a == Append::no_room) {
        if (!c.in_overrun) post_status(PXST_INPUTOVERRUN, c.handle);
        c.in_overrun = true;
    }
    if (a != Append::stored && a != Append::stored_in_empty) return false;
    c.in_overrun = false;
    if ((a == Append::stored_in_empty || notify) && c.window)
        host.post_message(c.window, PXM_INPUT, uint16_t(c.handle), 0);
    return true;
}

void ManagerState::append_sysex_byte(uint8_t b) {
    for (Client& c : clients)
        if (c.open()) append_input(c, &b, 1, false);
}

void ManagerState::deliver(InPortState& s, int16_t port) {
    const uint8_t status = override_status(s.status, port);
    const int data = s.expected < sizeof s.data ? s.expected : int(sizeof s.data);
    const int8_t dest = ports.settings(port).thru;
    if (thru_on && s.state != in_sysex && dest >= 0 && thru.view()) {
        uint8_t rec[2 + sizeof s.data] = {status, uint8_t(dest)};
        for (int i = 0; i < data; ++i) rec[2 + i] = s.data[i];
        thru.view().append(rec, 2 + data); // a full thru ring drops the echo
    }
    const bool exclusive = s.status == 0xF0 || s.status == 0xF7;
    for (Client& c : clients) {
        if (!c.open() || ((c.flags & CF_SYSEXONLY) && !exclusive)) continue;
        uint8_t rec[6 + sizeof s.data] = {status, uint8_t(port)};
        int n = 2;
        if (c.timed()) {
            const uint32_t t = (c.flags & CF_TICKTIME) ? s.tick_stamp : s.ms_stamp;
            for (int k = 0; k < 4; ++k) rec[n++] = uint8_t(t >> (8 * k));
        }
        for (int i = 0; i < data; ++i) rec[n++] = s.data[i];
        append_input(c, rec, n, s.notify);
    }
    // Every client of this delivery has had its notice.
    s.notify = false;
    s.received = -1;
}

} // namespace midiplx

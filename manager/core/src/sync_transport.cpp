#include "sync_transport.h"

#include "state.h"

#include "platform/profile.h"

namespace midiplx {

namespace {

template <class T> void bind(T& fn, platform::ModuleHandle m, const char* name) {
    fn = reinterpret_cast<T>(platform::module_symbol(m, name));
}

uint32_t frame_of(uint32_t ms, uint32_t rate) {
    return uint32_t(uint64_t(ms) * rate / 1000);
}

uint32_t ms_of(uint32_t frame, uint32_t rate) {
    return uint32_t(uint64_t(frame) * 1000 / rate);
}

// Internal mode only: the MIDI modes follow their own port. A transport that begins to roll
// starts the song where the transport stands; one that stops, stops it; one moved while
// stopped moves the song.
void follow(ManagerState& m, TransportLink& t, int state, uint32_t frame, uint32_t rate) {
    if (m.sync_mode != 0) return;
    if (state == 1 && t.last_state != 1) {
        if (!m.running && m.open_timed_clients() > 0) {
            const uint32_t ms = ms_of(frame, rate);
            if (frame != 0 && ms != m.clock.song_ms()) m.set_ms_position(ms);
            m.external_start(frame == 0);
        }
    } else if (state == 0 && t.last_state == 1) {
        if (m.running) m.stop_clock();
    } else if (state == 0 && frame != t.last_frame && !m.running) {
        m.set_ms_position(ms_of(frame, rate));
    }
}

// The transport rolls from where the song starts, stops where it stops, and moves with it
// while the clock stands.
void lead(ManagerState& m, TransportLink& t, uint32_t rate) {
    if (m.running && !t.was_running) {
        t.locate(frame_of(m.clock.song_ms(), rate));
        t.start();
    } else if (!m.running && t.was_running) {
        t.stop();
        t.locate(frame_of(m.clock.song_ms(), rate));
    } else if (!m.running && m.clock.song_ms() != t.was_ms) {
        t.locate(frame_of(m.clock.song_ms(), rate));
    }
}

} // namespace

void TransportLink::release() {
    if (module) platform::free_module(module);
    module = nullptr;
    query = nullptr;
    start = stop = nullptr;
    locate = nullptr;
    mode = off;
    last_state = -1;
}

void configure_transport(ManagerState& m, const char* settings_file) {
    TransportLink& t = m.transport;
    t.release();
    const int mode =
        platform::get_profile_int("MIDIPlx.Settings", "JackTransport", 0, settings_file);
    if (mode != TransportLink::follow && mode != TransportLink::lead) return;
    t.module = platform::load_module("mmsystem.so");
    if (!t.module) return;
    t.mode = int16_t(mode);
    bind(t.query, t.module, "jackTransportQuery");
    bind(t.start, t.module, "jackTransportStart");
    bind(t.stop, t.module, "jackTransportStop");
    bind(t.locate, t.module, "jackTransportLocate");
    t.was_running = m.running;
    t.was_ms = m.clock.song_ms();
}

void transport_tick(ManagerState& m) {
    TransportLink& t = m.transport;
    if (!t.usable()) return;
    uint32_t frame = 0, rate = 0;
    const int state = t.query(&frame, &rate);
    if (state >= 0 && rate > 0) {
        if (t.mode == TransportLink::follow)
            follow(m, t, state, frame, rate);
        else
            lead(m, t, rate);
    }
    t.last_state = state;
    t.last_frame = frame;
    t.was_running = m.running;
    t.was_ms = m.clock.song_ms();
}

} // namespace midiplx

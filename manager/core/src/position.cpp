// The tempo map handed over by a client, its entries applied during play, and the two position
// walks (ticks to milliseconds and back) across it. All of them read the copy in force only.
#include "state.h"
#include "tempo_walk.h"

namespace midiplx {

int16_t ManagerState::set_tempo_map(int16_t handle, RingBlock buffer) {
    const RingView view(buffer);
    if (tempo_owner == 0 || tempo_owner == handle) {
        if (buffer.ring && !client(handle)) return 0; // only an open client can own the map
        if (!buffer.ring) {
            tempo.release();
            tempo_owner = 0;
        } else {
            tempo.take(view);
            tempo_owner = handle;
        }
        broadcast(CF_TICKTIME, PXM_TEMPOMAPOWNER, uint16_t(handle),
                  buffer.ring ? host.buffer_token(buffer.ring) : 0);
        return 1;
    }
    Client* owner = client(tempo_owner);
    if (!buffer.ring || !owner || !owner->window || !client(handle)) return 0;
    int16_t previous = tempo_owner;
    uint16_t window = owner->window;
    int64_t current = host.buffer_token(tempo.buffer());
    int32_t answer = unlocked(
        [&] { return host.send_message(window, PXM_RELEASETEMPOMAP, uint16_t(handle), current); });
    // The answer counts only if nobody else took the map meanwhile and the asker is still open.
    if (answer != 0 && tempo_owner == previous && client(handle)) {
        tempo.take(view);
        tempo_owner = handle;
    }
    return 0;
}

void ManagerState::apply_due_tempo_entries() {
    if (!tempo.buffer()) return;
    uint32_t at = tempo.read();
    constexpr uint8_t timed = CF_TICKTIME | CF_MSECTIME;
    TempoEntry e;
    while (tempo.entry(at, e) && e.time <= clock.ticks()) {
        WalkState w{clock.segment(), beats_per_bar, accent};
        switch (apply_entry(w, e, clock.song_ns())) {
        case CONDUCTOR_TEMPO:
        case CONDUCTOR_TEMPOSTEP:
        case CONDUCTOR_BEATTICKS:
            clock.take_segment(w.segment);
            if (e.kind == CONDUCTOR_TEMPO) broadcast(timed, PXM_SETTING, MS_BPM, e.value);
            if (e.kind == CONDUCTOR_BEATTICKS)
                broadcast(timed, PXM_SETTING, MS_TICKSPERBEAT, e.value);
            break;
        case CONDUCTOR_BEATS:
            cue.beat_counter = uint16_t(cue.beat_counter + w.beats - beats_per_bar);
            beats_per_bar = w.beats;
            broadcast(timed, PXM_SETTING, MS_BEATSPERBAR, beats_per_bar);
            break;
        case CONDUCTOR_ACCENT:
            accent = w.accent;
            broadcast(timed, PXM_SETTING, MS_ACCENT, accent);
            break;
        default:
            break;
        }
        tempo.set_read(at + CONDUCTOR_EVENT_SIZE);
        at = tempo.read();
    }
}

void ManagerState::empty_timed_output_rings() {
    for (Client& c : clients)
        if (c.open() && c.timed()) c.out.empty();
}

// The position walks start from tick 0 at time 0 with the current settings, apply every entry
// up to the target, and leave the map's read index at the first entry not applied.
uint32_t ManagerState::set_tick_position(uint32_t target) {
    empty_timed_output_rings();
    WalkState w{TempoSegment{0, 0, clock.bpm(), clock.ticks_per_beat()}, beats_per_bar, accent};
    if (tempo.buffer()) {
        tempo.set_read(walk_to_tick(tempo, w, target));
    }
    settle_position(w.segment, w.beats, w.accent, w.segment.ns_of(target), target);
    return target;
}

uint32_t ManagerState::set_ms_position(uint32_t target) {
    empty_timed_output_rings();
    WalkState w{TempoSegment{0, 0, clock.bpm(), clock.ticks_per_beat()}, beats_per_bar, accent};
    const uint64_t target_ns = uint64_t(target) * ns_per_ms;
    uint64_t examined_ns = 0;
    if (tempo.used() > 0) {
        tempo.set_read(walk_to_time(tempo, w, target_ns, examined_ns));
    }
    settle_position(w.segment, w.beats, w.accent, target_ns, w.segment.ticks_at(target_ns));
    return clamp_u32(Wide(examined_ns / ns_per_ms));
}

void ManagerState::settle_position(const TempoSegment& walked, uint16_t beats, int16_t accent_now,
                                   uint64_t ns, uint32_t ticks) {
    clock.settle(walked, ns, ticks);
    beats_per_bar = beats;
    accent = accent_now;
    finish_position(ticks);
}

void ManagerState::finish_position(uint32_t ticks) {
    cue.place(ticks, clock.ticks_per_beat(), beats_per_bar, metro_length);

    constexpr uint8_t timed = CF_TICKTIME | CF_MSECTIME;
    broadcast(timed, PXM_SETTING, MS_BPM, clock.bpm());
    broadcast(timed, PXM_SETTING, MS_BEATSPERBAR, beats_per_bar);
    broadcast(timed, PXM_SETTING, MS_TICKSPERBEAT, clock.ticks_per_beat());
    broadcast(timed, PXM_SETTING, MS_ACCENT, accent);
    // Clients by their time unit, then the setup window once, in ticks.
    for (const Client& c : clients)
        if (c.open() && c.window && (c.flags & CF_MSECTIME))
            host.post_message(c.window, PXM_POSITION, 0, clock.song_ms());
    for (const Client& c : clients)
        if (c.open() && c.window && (c.flags & CF_TICKTIME))
            host.post_message(c.window, PXM_POSITION, 0, clock.ticks());
    post_setup(PXM_POSITION, 0, clock.ticks());

    if (send_clock && sync_port < MIDIPLX_MAX_PORTS && ports.settings(sync_port).thru >= 0) {
        uint32_t s = ticks / 120;
        uint8_t spp[3] = {0xF2, uint8_t(s & 0x7F), uint8_t((s >> 7) & 0xFF)};
        send_message(3, spp, ports.settings(sync_port).thru);
    }
}

} // namespace midiplx

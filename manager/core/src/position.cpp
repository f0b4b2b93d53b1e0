// The tempo map handed over by a client, its entries applied during play, and the two position
// walks (ticks to milliseconds and back) across it.
#include "state.h"

#include <cmath>

namespace midiplx {

namespace {

struct TempoEntry {
    uint8_t kind;
    uint32_t time;
    uint16_t value;
};

// The map's data as far as it is in use and inside the block the owner declared.
struct TempoMapView {
    const uint8_t* data = nullptr;
    uint16_t size = 0;
    uint16_t used = 0;
    bool ok = false;

    explicit TempoMapView(const RingView& v) {
        if (!v.ring) return;
        size = ring::load_size(v.ring);
        used = ring::load_write(v.ring);
        data = ringbuf_data(v.ring);
        ok = size != 0 && size <= v.capacity;
        if (used > size) used = size;
    }
    // False at the end marker, at the end of the data, or for an entry cut off by it.
    bool entry(uint32_t at, TempoEntry& e) const {
        if (!ok || at >= used || data[at] == CONDUCTOR_END || at + CONDUCTOR_EVENT_SIZE > used)
            return false;
        const uint8_t* p = data + at;
        e.kind = p[0];
        e.time = uint32_t(p[1]) | uint32_t(p[2]) << 8 | uint32_t(p[3]) << 16 | uint32_t(p[4]) << 24;
        e.value = uint16_t(p[5] | p[6] << 8);
        return true;
    }
};

uint32_t to_u32(double v) {
    if (!(v > 0)) return 0;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(std::trunc(v));
}

// Milliseconds of a stretch of ticks at a tempo (0 for a stretch of no length or no tempo).
double segment_ms(double ticks, uint16_t bpm, uint16_t tpb) {
    if (!bpm || !tpb) return 0;
    return ticks * 60000.0 / bpm / tpb;
}

// Entries that would divide by zero (tempo 0, no ticks per beat, no beats per bar) are skipped.
bool usable(const TempoEntry& e) {
    switch (e.kind) {
    case CONDUCTOR_TEMPO:
    case CONDUCTOR_TEMPOSTEP:
    case CONDUCTOR_BEATTICKS:
        return e.value != 0;
    case CONDUCTOR_BEATS:
        return (e.value & 0xFF) != 0;
    default:
        return true;
    }
}

} // namespace

int16_t ManagerState::set_tempo_map(int16_t handle, RingBlock buffer) {
    RingView view = make_ring_view(buffer);
    if (tempo_owner == 0 || tempo_owner == handle) {
        if (buffer.ring && !client(handle)) return 0; // only an open client can own the map
        if (!buffer.ring) {
            tempo = RingView{};
            tempo_owner = 0;
        } else {
            tempo = view;
            ring::store_read(buffer.ring, 0);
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
    int64_t current = host.buffer_token(tempo.ring);
    int32_t answer = unlocked(
        [&] { return host.send_message(window, PXM_RELEASETEMPOMAP, uint16_t(handle), current); });
    // The answer counts only if nobody else took the map meanwhile and the asker is still open.
    if (answer != 0 && tempo_owner == previous && client(handle)) {
        tempo = view;
        ring::store_read(buffer.ring, 0);
        tempo_owner = handle;
    }
    return 0;
}

void ManagerState::apply_due_tempo_entries() {
    if (!tempo.ring) return;
    TempoMapView map(tempo);
    if (!map.ok) return;
    uint16_t at = ring::load_read(tempo.ring);
    if (at >= map.size) at = 0;
    TempoEntry e;
    while (map.entry(at, e) && e.time <= song_ticks) {
        if (usable(e)) {
            switch (e.kind) {
            case CONDUCTOR_TEMPO:
            case CONDUCTOR_TEMPOSTEP:
                ms_base = song_ms;
                tick_base = song_ticks;
                ms_per_beat = float(60000.0 / e.value);
                bpm = e.value;
                if (e.kind == CONDUCTOR_TEMPO)
                    broadcast(CF_TICKTIME | CF_MSECTIME, PXM_SETTING, MS_BPM, e.value);
                break;
            case CONDUCTOR_BEATS:
                beat_counter = uint16_t(beat_counter + (e.value & 0xFF) - beats_per_bar);
                beats_per_bar = uint16_t(e.value & 0xFF);
                broadcast(CF_TICKTIME | CF_MSECTIME, PXM_SETTING, MS_BEATSPERBAR, beats_per_bar);
                break;
            case CONDUCTOR_BEATTICKS:
                ticks_per_beat = e.value;
                broadcast(CF_TICKTIME | CF_MSECTIME, PXM_SETTING, MS_TICKSPERBEAT, e.value);
                break;
            case CONDUCTOR_ACCENT:
                accent = int16_t(e.value & 0xFF);
                broadcast(CF_TICKTIME | CF_MSECTIME, PXM_SETTING, MS_ACCENT, accent);
                break;
            default:
                break;
            }
        }
        at = uint16_t(at + CONDUCTOR_EVENT_SIZE);
        if (at >= map.size) at = 0;
    }
    ring::store_read(tempo.ring, at);
}

void ManagerState::empty_timed_output_rings() {
    for (Client& c : clients) {
        if (!c.open() || !c.timed() || !c.out.ring) continue;
        ring::store_read(c.out.ring, 0);
        ring::store_write(c.out.ring, 0);
    }
}

uint32_t ManagerState::set_tick_position(uint32_t target) {
    empty_timed_output_rings();
    double ms = 0;
    uint32_t last_tick = 0, ms_at_last = 0;
    uint16_t wbpm = bpm, wtpb = ticks_per_beat;
    int16_t waccent = accent;
    TempoMapView map(tempo);
    if (map.ok) {
        uint32_t at = 0;
        TempoEntry e;
        while (map.entry(at, e) && e.time <= target) {
            if (usable(e)) {
                switch (e.kind) {
                case CONDUCTOR_TEMPO:
                case CONDUCTOR_TEMPOSTEP:
                    ms = std::trunc(ms + segment_ms(double(e.time) - last_tick, wbpm, wtpb));
                    last_tick = e.time;
                    ms_at_last = to_u32(ms);
                    wbpm = e.value;
                    break;
                case CONDUCTOR_BEATS:
                    beats_per_bar = uint16_t(e.value & 0xFF);
                    break;
                case CONDUCTOR_BEATTICKS:
                    wtpb = e.value;
                    break;
                case CONDUCTOR_ACCENT:
                    waccent = int16_t(e.value & 0xFF);
                    break;
                default:
                    break;
                }
            }
            at += CONDUCTOR_EVENT_SIZE;
        }
        ring::store_read(tempo.ring, uint16_t(at));
    }
    ms = std::trunc(ms + segment_ms(double(target) - last_tick, wbpm, wtpb));
    song_ms = to_u32(ms);
    song_ticks = target;
    ticks_per_beat = wtpb;
    accent = waccent;
    tick_base = last_tick;
    ms_base = ms_at_last;
    ms_per_beat = float(60000.0 / wbpm);
    bpm = wbpm;
    finish_position(target);
    return target;
}

uint32_t ManagerState::set_ms_position(uint32_t target) {
    empty_timed_output_rings();
    uint32_t last_tick = 0, ms_at_last = 0, examined_ms = 0;
    uint16_t wbpm = bpm, wbpb = beats_per_bar, wtpb = ticks_per_beat;
    int16_t waccent = accent;
    float wmpb = float(60000.0 / wbpm);
    TempoMapView map(tempo);
    if (map.ok && map.used > 0) {
        uint32_t at = 0;
        TempoEntry e;
        while (map.entry(at, e)) {
            uint32_t entry_ms =
                to_u32(ms_at_last + (double(e.time) - last_tick) * double(wmpb) / wtpb);
            examined_ms = entry_ms;
            if (entry_ms >= target) break;
            if (usable(e)) {
                switch (e.kind) {
                case CONDUCTOR_TEMPO:
                case CONDUCTOR_TEMPOSTEP:
                    last_tick = e.time;
                    ms_at_last = entry_ms;
                    wbpm = e.value;
                    wmpb = float(60000.0 / e.value);
                    break;
                case CONDUCTOR_BEATS:
                    wbpb = uint16_t(e.value & 0xFF);
                    break;
                case CONDUCTOR_BEATTICKS:
                    wtpb = e.value;
                    break;
                case CONDUCTOR_ACCENT:
                    waccent = int16_t(e.value & 0xFF);
                    break;
                default:
                    break;
                }
            }
            at += CONDUCTOR_EVENT_SIZE;
        }
        ring::store_read(tempo.ring, uint16_t(at));
    }
    ms_base = ms_at_last;
    ms_per_beat = wmpb;
    bpm = wbpm;
    beats_per_bar = wbpb;
    song_ms = target;
    song_ticks = last_tick + to_u32((double(target) - ms_at_last) * wtpb / double(wmpb));
    tick_base = last_tick;
    ticks_per_beat = wtpb;
    accent = waccent;
    finish_position(song_ticks);
    return examined_ms;
}

void ManagerState::finish_position(uint32_t ticks) {
    next_beat = ticks - ticks % ticks_per_beat;
    click_off_time = next_beat + metro_length;
    next_clock_tick = ticks - ticks % 20;
    uint16_t in_bar = uint16_t((next_beat / ticks_per_beat) % beats_per_bar);
    beat_counter = uint16_t(beats_per_bar - in_bar);
    if (beat_counter == beats_per_bar) beat_counter = 0;

    constexpr uint8_t timed = CF_TICKTIME | CF_MSECTIME;
    broadcast(timed, PXM_SETTING, MS_BPM, bpm);
    broadcast(timed, PXM_SETTING, MS_BEATSPERBAR, beats_per_bar);
    broadcast(timed, PXM_SETTING, MS_TICKSPERBEAT, ticks_per_beat);
    broadcast(timed, PXM_SETTING, MS_ACCENT, accent);
    // Clients by their time unit, then the setup window once, in ticks.
    for (const Client& c : clients)
        if (c.open() && c.window && (c.flags & CF_MSECTIME))
            host.post_message(c.window, PXM_POSITION, 0, song_ms);
    for (const Client& c : clients)
        if (c.open() && c.window && (c.flags & CF_TICKTIME))
            host.post_message(c.window, PXM_POSITION, 0, song_ticks);
    post_setup(PXM_POSITION, 0, song_ticks);

    if (send_clock && sync_port < MIDIPLX_MAX_PORTS && in_settings[sync_port].thru >= 0) {
        uint32_t s = ticks / 120;
        uint8_t spp[3] = {0xF2, uint8_t(s & 0x7F), uint8_t((s >> 7) & 0xFF)};
        send_message(3, spp, in_settings[sync_port].thru);
    }
}

} // namespace midiplx

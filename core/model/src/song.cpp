/*
 * Creates and resets songs and edits the event lists of their tracks. Each list ends in a DATA_END
 * entry: searches stop at it, and sorting and merging leave it last, so a list must never be
 * empty. Sysex events carry handles into a table shared by the whole song, and erase_track and
 * replace_track_events release the chains of events they drop. new_song builds on
 * default_songinfo, so the defaults have to be in place before it runs.
 */
#include "model/song.h"

#include <algorithm>
#include <cstring>

namespace virella {

SongInfo make_default_songinfo(const ManagerDefaults& m) {
    SongInfo s;
    s.tempo = m.tempo;
    s.meter_beats = m.beats_per_bar;
    // Turns ticks per beat into the meter's lower number: 480 gives 4 and 240 gives 8. Zero falls
    // back to 4 instead of dividing.
    s.meter_unit = uint16_t(m.ticks_per_beat ? 1920 / m.ticks_per_beat : 4);
    s.leadin_beats = m.leadin_beats;
    s.metro_accent = m.accent;
    s.metro_sound = m.metro_sound;
    return s;
}

Song::Song() : Song(ManagerDefaults{}) {}

Song::Song(const ManagerDefaults& manager) {
    default_songinfo = make_default_songinfo(manager);
    set_instrument_db(*this, "instrmnt.db");
    new_song(*this);
    for (int t = 0; t < kTracks; ++t) trkinfo[t].selected = t == 0;
    // new_song marks the song as changed; a newly constructed one must start out unchanged.
    changed = false;
}

void set_instrument_db(Song& song, const char* name) {
    song.instrument_db.fill(0);
    std::strncpy(song.instrument_db.data(), name, kDbNameSize - 1);
}

// Takes over a settings block but not its punch range or tempo limits. set_song_tempo and
// tap_tempo refuse tempos outside the 1 to 300 set here.
void copy_into_songinfo(Song& song, const SongInfo& block) {
    song.songinfo = block;
    song.songinfo.punch_enable = 0;
    song.songinfo.punch_in = 0;
    song.songinfo.punch_out = 0;
    song.songinfo.tempo_min = 1;
    song.songinfo.tempo_max = 300;
}

void new_song(Song& song) {
    for (int t = 0; t < kTracks; ++t) {
        // The order matters: erase_track writes to the track's TrkInfo, and reset_track then
        // replaces it whole, keeping only the selection.
        erase_track(song, t);
        reset_track(song, t);
    }
    song.sysex.clear();
    set_instrument_db(song, "instrmnt.db");
    copy_into_songinfo(song, song.default_songinfo);
    song.song_position = 0;
    const SongInfo& d = song.default_songinfo;
    song.metermap.reset(d.meter_beats, d.meter_unit);
    song.conductor.reset(d.tempo, d.meter_beats, d.meter_unit);
    song.bookmark_count = 0;
    song.mtc_offset = {};
    song.changed = true;
}

Song fresh_song_like(const Song& song) {
    Song fresh(ManagerDefaults{});
    fresh.default_songinfo = song.default_songinfo;
    fresh.default_bank_method = song.default_bank_method;
    for (int t = 0; t < kTracks; ++t) fresh.trkinfo[t].selected = song.trkinfo[t].selected;
    // Must come after the defaults, bank method and selection are copied, since it reads all three
    // while resetting the tracks.
    new_song(fresh);
    fresh.comments = song.comments;
    fresh.current_track = song.current_track;
    fresh.solo_track = song.solo_track;
    fresh.recording = song.recording;
    fresh.tempo_map_owned = song.tempo_map_owned;
    return fresh;
}

void erase_track(Song& song, int t) {
    Track& track = song.patinfo[t];
    for (const Event& e : track.events)
        if (e.status == SYSEX) song.sysex.release(sysex_handle(e));
    track.events.assign(1, Event{});
    track.current = 0;
    song.trkinfo[t].play_status = 1;
    std::memset(song.trkinfo[t].links, 0, sizeof song.trkinfo[t].links); // packed: no references
}

void reset_track(Song& song, int t) {
    TrkInfo fresh;
    fresh.selected = song.trkinfo[t].selected;
    fresh.links[0] = uint16_t(t + 1);
    fresh.bank_method = song.default_bank_method;
    song.trkinfo[t] = fresh;
}

// Returns the first event at or after the time, so several events on one tick give the earliest in
// the list. When all are earlier, the result is the index of DATA_END, which also bounds the loop.
uint32_t find_event_at(const Track& track, uint32_t time) {
    uint32_t i = 0;
    const Event* e = track.events.data();
    while (e[i].status != DATA_END && e[i].time < time) ++i;
    return i;
}

void relocate(Song& song, uint32_t position) {
    song.song_position = position;
    // The flag works once: this call clears it and leaves each track's current index alone, and
    // the next call searches again.
    if (song.suppress_recompute) {
        song.suppress_recompute = false;
        return;
    }
    for (Track& t : song.patinfo) t.current = find_event_at(t, position);
}

void normalise_track_end(Song& song, int t) {
    std::vector<Event>& ev = song.patinfo[t].events;
    if (ev.size() < 2) return;
    const uint16_t res = song.songinfo.resolution;
    Bbt p = ticks_to_bbt(song.metermap, res, ev[ev.size() - 2].time);
    // Rounds the end up to a bar line, leaving it where the last event already sits on one. At
    // resolution 480 in 4/4, a last event at tick 2000 is bar 2, beat 1, tick 80, so the end goes
    // to bar 3, tick 3840; one at 1920 keeps 1920.
    if (p.beat != 1 || p.tick != 0) p = Bbt{p.bar + 1, 1, 0};
    ev.back().time = bbt_to_ticks(song.metermap, res, p);
}

void tidy_track(Song& song, int t) {
    std::vector<Event>& ev = song.patinfo[t].events;
    std::stable_sort(ev.begin(), ev.end() - 1,
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    for (size_t i = 0; i + 2 < ev.size(); ++i) {
        Event& a = ev[i];
        Event& b = ev[i + 1];
        if ((a.status & 0xF0) == 0x90 && a.data2 == 0 && b.time == a.time && b.status == a.status &&
            b.data1 == a.data1) {
            std::swap(a.data2, b.data2);
            // Steps over the finished pair. Otherwise the zero now held by b would be compared
            // with the following event and could be carried further along.
            ++i;
        }
    }
    normalise_track_end(song, t);
}

Msg replace_track_events(Song& song, int t, std::vector<Event> events) {
    if (events.size() > kMaxEvents) return Msg::too_many_events;
    // A missing end mark is added at the time of the last event and counts towards kMaxEvents, so
    // a list of exactly that many events without one is refused. Both refusals come before the
    // song is touched.
    if (events.empty() || events.back().status != DATA_END) {
        const uint32_t end = events.empty() ? 0 : events.back().time;
        if (events.size() + 1 > kMaxEvents) return Msg::too_many_events;
        events.push_back(Event{DATA_END, end, 0, 0, 0});
    }
    const std::vector<Event>& old = song.patinfo[t].events;
    const auto is_sysex = [](const Event& e) { return e.status == SYSEX; };
    // Releases only the chains that no new event refers to; a handle present in both lists keeps
    // its data. This has to happen before the move below, because old refers to the very vector
    // being replaced.
    if (std::any_of(old.begin(), old.end(), is_sysex)) {
        std::vector<bool> kept(0x10000, false);
        for (const Event& e : events)
            if (e.status == SYSEX) kept[sysex_handle(e)] = true;
        for (const Event& e : old)
            if (e.status == SYSEX && !kept[sysex_handle(e)]) song.sysex.release(sysex_handle(e));
    }
    song.patinfo[t].events = std::move(events);
    song.patinfo[t].current = 0;
    song.changed = true;
    return Msg::none;
}

Msg insert_events(Song& song, int t, std::span<const Event> add) {
    std::vector<Event>& ev = song.patinfo[t].events;
    if (ev.size() + add.size() > kMaxEvents) return Msg::too_many_events;
    std::vector<Event> sorted(add.begin(), add.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    const Event end = ev.back();
    std::vector<Event> merged;
    merged.reserve(ev.size() + sorted.size());
    // At equal times std::merge takes from the first range first, so events already in the track
    // stay ahead of the added ones.
    std::merge(ev.begin(), ev.end() - 1, sorted.begin(), sorted.end(), std::back_inserter(merged),
               [](const Event& a, const Event& b) { return a.time < b.time; });
    merged.push_back(end);
    // Copies of the packed fields: std::max takes references, which must not point into them.
    if (merged.size() > 1)
        merged.back().time = std::max(uint32_t(end.time), uint32_t(merged[merged.size() - 2].time));
    ev = std::move(merged);
    song.changed = true;
    return Msg::none;
}

// Pairs overlapping notes of one key from the inside out. For on, on, off, off, the second on
// raises pending to 1, the first off lowers it to 0, and the second off is returned for the first
// on. Gives npos when the track ends first.
size_t matching_note_off(const std::vector<Event>& ev, size_t on) {
    const uint8_t status = ev[on].status;
    const uint8_t key = ev[on].data1;
    const uint8_t channel = status & 0x0F;
    int pending = 0;
    for (size_t i = on + 1; i < ev.size() && ev[i].status != DATA_END; ++i) {
        const Event& e = ev[i];
        if (e.data1 != key) continue;
        if (e.status == status && e.data2 > 0) {
            ++pending;
        } else if (is_note_off(e) && (e.status & 0x0F) == channel) {
            if (pending == 0) return i;
            --pending;
        }
    }
    return npos;
}

} // namespace virella

#include "fader_follow.h"

#include "engine/engine.h"

namespace virella {

bool FaderFollow::plays_here(const Song& song, int track, int port) const {
    const TrkInfo& t = song.trkinfo[size_t(track)];
    return t.play_status == play_status_play && t.port == port;
}

void FaderFollow::show(int channel, int value, uint16_t& changed) {
    if (value > kFaderMax) value = kFaderMax;
    if (values_[size_t(channel)] == value) return;
    values_[size_t(channel)] = value;
    changed |= uint16_t(1u << channel);
}

// The first event after a position: the events at the position itself are what a start there
// plays first, so they count as reached.
static uint32_t first_after(const Track& track, uint32_t position) {
    if (position == UINT32_MAX) return track.num_events() - 1;
    return find_event_at(track, position + 1);
}

// A resume point is trusted only while it still stands where the last scan left it: inside the
// track, after every event up to the followed position and at the first one past it. An edit
// since (events moved, cut or inserted) makes it recomputed from that position, so that no
// pointer is ever past the end or inside a moved range.
uint32_t FaderFollow::checked_resume(const Track& track, int index) const {
    const uint32_t r = resume_[size_t(index)];
    const uint32_t last = track.num_events() - 1;
    const bool valid = r <= last && (r == 0 || track.events[r - 1].time <= position_) &&
                       (r == last || track.events[r].time > position_);
    return valid ? r : first_after(track, position_);
}

void FaderFollow::scan_track(const Song& song, int index, int controller, bool from_start,
                             uint16_t& changed) {
    const Track& track = song.patinfo[size_t(index)];
    const int own = song.trkinfo[size_t(index)].channel;
    uint32_t r = from_start ? 0 : checked_resume(track, index);
    const uint32_t last = track.num_events() - 1;
    for (; r < last && track.events[r].time <= song.song_position; ++r) {
        const Event& e = track.events[r];
        if ((e.status & 0xF0) != 0xB0 || e.data1 != controller) continue;
        show(own ? own - 1 : e.status & 0x0F, e.data2 & 0x7F, changed);
    }
    resume_[size_t(index)] = r;
}

uint16_t FaderFollow::rescan(const Song& song, int port, int controller) {
    uint16_t changed = 0;
    for (int i = 0; i < kTracks; ++i) {
        if (!plays_here(song, i, port)) continue;
        const TrkInfo& t = song.trkinfo[size_t(i)];
        if (t.channel == 0) continue;
        // The stored volume is the value plus one, 0 meaning none; pan is stored as it is.
        if (controller == 7 && t.volume != 0) show(t.channel - 1, t.volume - 1, changed);
        if (controller == 10) show(t.channel - 1, t.pan, changed);
    }
    resume_.fill(0);
    for (int i = 0; i < kTracks; ++i)
        if (plays_here(song, i, port)) scan_track(song, i, controller, true, changed);
    position_ = song.song_position;
    return changed;
}

uint16_t FaderFollow::follow(const Song& song, int port, int controller) {
    uint16_t changed = 0;
    if (song.song_position < position_) return changed;
    for (int i = 0; i < kTracks; ++i)
        if (plays_here(song, i, port)) scan_track(song, i, controller, false, changed);
    position_ = song.song_position;
    return changed;
}

} // namespace virella

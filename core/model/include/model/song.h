// The song model: 64 tracks of events with their settings, the song settings, the conductor
// and meter maps, system-exclusive chains, bookmarks and comments. The program keeps one Song;
// code reaches it through a reference so that tests make their own.
#pragma once
#include "model/conductor.h"
#include "model/event.h"
#include "model/messages.h"
#include "model/metermap.h"
#include "model/sysex.h"
#include "model/tables.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace virella {

// One track's event array (contiguous, DATA_END last) and its current event index.
struct Track {
    std::vector<Event> events{Event{}};
    uint32_t current = 0; // first event at or after song_position, or DATA_END

    uint32_t num_events() const { return uint32_t(events.size()); }
    bool empty() const { return events.size() <= 1; }
    uint32_t end_time() const { return events.back().time; }
};

struct Song {
    Song(); // the start-up state with the manager's default values
    explicit Song(const ManagerDefaults& manager);

    SongInfo songinfo;
    SongInfo default_songinfo;
    std::array<Track, kTracks> patinfo;
    std::array<TrkInfo, kTracks> trkinfo;
    Conductor conductor;
    MeterMap metermap;
    SysexTable sysex;
    std::array<Bookmark, kMaxBookmarks> bookmarks{};
    uint16_t bookmark_count = 0;
    std::array<char, kCommentsSize> comments{};
    std::array<char, kDbNameSize> instrument_db{};
    std::array<uint8_t, 4> mtc_offset{}; // hours, minutes, seconds, frames

    uint32_t song_position = 0;
    int current_track = 0;  // 0-based; -1 when none
    uint8_t solo_track = 0; // 1-based, 0 = none; never stored
    // The user's default bank-select method: the one new and reset tracks get; never stored.
    uint8_t default_bank_method = 0;
    bool recording = false;
    bool suppress_recompute = false; // one-shot: an editor already set the indices
    bool changed = false;
    bool tempo_map_owned = false;
};

// New song: erase and reset every track, copy default_songinfo, reset the meter map and the
// conductor. Comments are left as they were.
void new_song(Song& song);
// A new song carrying over what is not part of a song: the defaults, comments, solo and the
// program's runtime flags. Readers fill it and replace the song with it on success.
Song fresh_song_like(const Song& song);

void erase_track(Song& song, int track);
void reset_track(Song& song, int track);
// Copies a settings block into songinfo: punch cleared, tempo limits forced to 1..300.
void copy_into_songinfo(Song& song, const SongInfo& block);
void set_instrument_db(Song& song, const char* name);

// Index of the first event that is DATA_END or not earlier than time.
uint32_t find_event_at(const Track& track, uint32_t time);
// Moves song_position and recomputes every track's current index (unless suppressed once).
void relocate(Song& song, uint32_t position);

// Moves the track's end to beat 1, tick 0 of the bar after its last event.
void normalise_track_end(Song& song, int track);
// Sort (stable, DATA_END last), silent note-on after sounding one at the same tick, end.
void tidy_track(Song& song, int track);

// Replaces the events of a track. The array must end with DATA_END and hold at most
// kMaxEvents; chains of events that disappear are released.
Msg replace_track_events(Song& song, int track, std::vector<Event> events);
// Inserts events in time order after the events of the same time; refuses with
// too_many_events when the track would exceed kMaxEvents.
Msg insert_events(Song& song, int track, std::span<const Event> events);

// Index of the matching note-off of the note-on at index on; npos when there is none.
inline constexpr size_t npos = size_t(-1);
size_t matching_note_off(const std::vector<Event>& events, size_t on);

} // namespace virella

// Operations on the conductor and the meter map that commands and dialogs call with the
// values they gathered, and the hand-over of the tempo buffer to the manager.
#pragma once
#include "model/messages.h"
#include "model/song.h"

#include <cstdint>

namespace virella {

// The song tempo and meter as settings (the engine also tells the manager).
void set_song_tempo(Song& song, uint16_t tempo); // ignored outside tempo_min..tempo_max
void set_song_meter(Song& song, uint16_t beats, uint16_t unit);

// Nothing during a recording, nor when the one tempo point at tick 0 already holds tempo;
// otherwise the one tempo point at tick 0, ramps regenerated.
void set_tempo_at_zero(Song& song, uint16_t tempo);
// The tempo point at tick 0 put in place again (after the other entries at tick 0) and every
// ramp regenerated, whatever the map held.
void place_tempo_at_zero(Song& song, uint16_t tempo);
// First meter-map entry, then (unless recording) existing 0xF2/0xF3 entries at tick 0.
void set_meter_at_zero(Song& song, uint16_t beats, uint16_t unit);
// Removes every tempo point and step, then sets the first tempo at tick 0 again.
void kill_tempo_map(Song& song);

// Meter-map edits; each changes the conductor's mirror entries with the map.
// add_meter: map_full, bar_defined, conductor_full, out_of_range (bar < 2 or bad meter).
Msg add_meter(Song& song, uint16_t bar, uint16_t beats, uint16_t unit);
// index 0 sets the song meter; later entries move their conductor entries.
Msg edit_meter(Song& song, int index, uint16_t beats, uint16_t unit);
// The first entry cannot be deleted (out_of_range).
Msg delete_meter(Song& song, int index);
// The single first meter; every other meter entry leaves the conductor, and the entries at
// tick 0 are written again so the first meter is in force from the start.
void new_meter_map(Song& song);

struct TapTempoOptions {
    int track = 1;     // 1-based tap track
    uint16_t beat = 4; // note value of one tap: 1, 2, 4, 8, 16, 32
};
// Fits a tempo to each tapped beat and re-times the other tracks. no_notes or cant_fit_tempo
// leave the song exactly as it was; the caller takes the undo snapshot first.
Msg tap_tempo(Song& song, const TapTempoOptions& options);

// The manager's side of the hand-over: the engine wires it to SETMIDITEMPOMAP.
class TempoMapSink {
  public:
    virtual ~TempoMapSink() = default;
    // True when the manager took this buffer as the current tempo map.
    virtual bool set_tempo_map(TempoBuffer* buffer) = 0;
    virtual void release_tempo_map() = 0;
};

void hand_over_tempo_map(Song& song, TempoMapSink& sink);
void release_tempo_map(Song& song, TempoMapSink& sink);

} // namespace virella

namespace virella {
// The conductor's side of sending the song settings: the tempo point at tick 0 and the first
// meter taken from songinfo.
void apply_song_settings(Song& song);
} // namespace virella

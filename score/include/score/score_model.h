// The score model of a track: one line of whole measures of one meter, written on a treble and a
// bass staff. Build a line with build_line (or, step by step, with the staff functions below in
// the order build_line calls them); the staff window lays it out and paints it.
#pragma once
#include "score/messages.h"
#include "score/symbols.h"

#include <model/event.h>
#include <model/metermap.h>

#include <cstdint>
#include <span>

namespace virella::score {

// What a line is built from. The events are a track's array (time order, DATA_END last).
struct TrackSource {
    std::span<const Event> events;
    const MeterMap* meters = nullptr; // nullptr: 4/4 throughout
    uint16_t ppq = 480;               // ticks per quarter note
    uint8_t key = 0;                  // the song's key, 0..14
};

struct LineOptions {
    uint32_t resolution = 0; // ticks per slot; 0 = automatic
    uint8_t channel = 0;     // 0 = every channel, 1..16 = that channel only
    bool beaming = true;
    bool limit_to_resolution = false;
    // Notes sounding into the line from before it are written from its start, tied from the
    // line's edge.
    bool carry_in = true;
};

struct Line {
    uint32_t start_tick = 0; // first tick of its first measure
    uint32_t end_tick = 0;   // the tick just after its last measure
    uint32_t first_measure = 1;
    uint16_t measures = 0;
    uint32_t resolution = 0; // as used: the automatic choice when asked for one
    uint16_t slots = 0;
    uint16_t slots_per_measure = 0;
    uint16_t beat_slots = 1;           // slots per beat, at least 1
    LineError error = LineError::none; // set: both staffs stay empty
    Staff treble;
    Staff bass;
};

// Notes of pitch 60 and up go to the treble staff, lower ones to the bass staff.
inline constexpr uint8_t kTrebleLowest = 60;
inline StaffKind staff_of_pitch(uint8_t pitch) {
    return pitch >= kTrebleLowest ? StaffKind::treble : StaffKind::bass;
}

// How a pitch is written in key table 1..15 (the corrected tables: Cb where keys 14 and 15
// hold Cb), and its staff position on a staff of the given kind.
Spelling spell(uint8_t pitch, uint8_t key_table);
int16_t staff_position(StaffKind kind, int16_t diatonic);

// The resolution chosen for a line starting at start_tick: from the smallest gap between
// consecutive note-ons that exceeds ppq / 32; one beat when a measure would hold no slot.
uint32_t automatic_resolution(const TrackSource& src, uint32_t start_tick);

// The longest run of whole measures from first_bar of one meter that fits max_slots slots at
// the resolution (at least one measure; 0 when one measure needs more than kMaxSlots).
uint16_t measures_that_fit(const TrackSource& src, uint32_t first_bar, uint32_t resolution,
                           uint32_t max_slots);

// Builds the line of the given measures from first_bar (1-based): notes, seconds and stems,
// rests and bar lines, then beams when enabled. A zero measure count builds one measure.
Line build_line(const TrackSource& src, uint32_t first_bar, uint16_t measures,
                const LineOptions& options);

// The staff functions build_line uses, in its order.
Staff make_staff(StaffKind kind, uint8_t key, uint16_t beats, uint16_t unit);
// Sets the slots and builds the metric grid; refuses more than kMaxSlots slots and a resolution
// of 0 (the staff is then disabled and every later call does nothing).
LineError set_measures(Staff& staff, uint16_t slots, uint32_t start_tick, uint32_t resolution,
                       uint16_t slots_per_measure, uint32_t first_measure, uint16_t ppq);
// Adds the pieces of the note whose note-on is events[on] and whose note-off lies at off_tick.
void add_note(Staff& staff, std::span<const Event> events, uint32_t on, uint32_t off_tick,
              uint16_t ppq);
void add_seconds(Staff& staff);
void add_stems(Staff& staff);
LineError add_rests_and_bar_lines(Staff& staff, uint16_t ppq);
void add_beams(Staff& staff, uint16_t beat_slots, uint16_t ppq);

// The note of a staff that a note-on event index belongs to (its first piece); -1 when none.
int find_note_of_event(const Staff& staff, uint32_t event);

} // namespace virella::score

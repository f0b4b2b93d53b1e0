// What the event list shows of a track, without Qt: which events are listed under the window's
// filter, how to step from one listed event to the next, and the texts and colour of one line.
// Every walk starts at an index it is given, so that the cost of a screenful does not depend
// on the track's length.
#pragma once
#include "editing/regions.h"
#include "event_dialogs/event_dialogs.h"
#include "model/song.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace virella {

class NoteNames;

namespace evlist {

inline constexpr int kMaxRows = 50;

// The kind an event is filtered by; none for note-offs, the end marker and statuses the list
// does not know.
std::optional<EventKind> kind_of(const Event& e);
// Listed: the end marker always; otherwise a known kind that is not hidden, on the displayed
// channel (a system-exclusive event counts as channel 1).
bool listed(const Event& e, const EventListFilter& filter);

// The first listed event at or after `from` (the end marker at the latest).
uint32_t first_listed(const Track& track, uint32_t from, const EventListFilter& filter);
// The next listed event after `index`; none after the end marker.
std::optional<uint32_t> next_listed(const Track& track, uint32_t index,
                                    const EventListFilter& filter);
// The last listed event before `index`; none when there is none.
std::optional<uint32_t> previous_listed(const Track& track, uint32_t index,
                                        const EventListFilter& filter);
// Up to `rows` listed events from `first` on.
std::vector<uint32_t> listed_from(const Track& track, uint32_t first, int rows,
                                  const EventListFilter& filter);
// Steps back over up to `count` listed events from `index`; the index reached and the steps
// taken.
struct StepBack {
    uint32_t index = 0;
    int steps = 0;
};
StepBack back_listed(const Track& track, uint32_t index, int count, const EventListFilter& filter);

// The first event at or after `time` (the end marker at the latest), by bisection over the
// track's time order.
uint32_t event_at_time(const Track& track, uint32_t time);
// The events that are not note-offs, by index: the vertical scroll bar counts in these.
std::vector<uint32_t> non_note_offs(const Track& track);

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

enum ListCell { cell_channel, cell_time, cell_status, cell_data1, cell_data2, cell_duration };
inline constexpr int kListCells = 6;

struct ListLine {
    uint32_t index = 0; // the event's index in its track
    uint32_t time = 0;
    bool end = false; // the end marker
    std::array<std::string, kListCells> cells;
    Rgb colour;               // the kind's colour
    bool text_colour = false; // drawn in the window text colour (an unknown status)
    bool marked = false;      // inside a marked region: drawn on light grey
};

// The line of event `index` of `track`.
ListLine format_line(const Song& song, int track, uint32_t index, const NoteNames& names,
                     const editing::RegionList& regions);

// "Event List : Trk %-2d : %s", or without the name when the track has none; the minimised
// window's "Event List:%d".
std::string window_title(const Song& song, int track);
std::string icon_title(int track);

// The event a new one of the kind starts as, at `time` on channel 1, with a note lasting one
// quarter note.
EventFields initial_fields(EventKind kind, uint32_t time, uint16_t resolution);

} // namespace evlist
} // namespace virella

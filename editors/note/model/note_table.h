// What the note editor shows of its track for one page: the measures with their meters (for
// the measure lines, the ruler and the subdivision dots) and the note table of bars, built
// from the song without walking it whole. No Qt.
#pragma once
#include "kit/page.h"
#include "model/song.h"
#include "note_layout.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace virella::note {

inline constexpr size_t kMaxEntries = 1000;

struct NoteEntry {
    Event on; // a copy of the note-on
    // Relative to the grid's top left; right and bottom are one past the bar.
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    uint32_t index = 0; // of the note-on in the track
    uint32_t off = 0;   // of its note-off; the track's end marker when it has none
    uint8_t inside = 1; // 1: starts in the page; 0: started before it
    bool contains(int x, int y) const {
        return x >= left && x < std::max<int>(right, left + 1) && y >= top && y < bottom;
    }
};

struct MeasureGrid {
    uint32_t start = 0;  // tick of beat 1
    uint32_t length = 0; // ticks of the measure
    uint32_t beat = 0;   // ticks of one beat
    uint16_t beats = 0;
    bool operator==(const MeasureGrid&) const = default;
};

struct PageView {
    kit::Page page;
    kit::ScaledAxis axis;
    std::vector<MeasureGrid> measures; // the displayed ones, at most 9
    std::vector<NoteEntry> entries;
    int highlighted = -1; // the entry of the track's current event
};

// The page's measures and their meters.
std::vector<MeasureGrid> page_measures(const Song& song, const kit::Page& page);
// The note table of the track for the page and the grid (steps in the order the editor lists:
// notes starting in the page, then notes begun before it that end inside it).
std::vector<NoteEntry> build_note_table(const Track& track, const kit::ScaledAxis& axis,
                                        const Layout& layout);
// Everything above for the page starting with `first_measure`.
PageView build_page_view(const Song& song, int track, uint32_t first_measure, int measures,
                         const Layout& layout);
// The entry under a point of the grid (relative to its top left); -1 for none. The last drawn
// wins where bars overlap.
int entry_at(const std::vector<NoteEntry>& entries, int x, int y);
// The entry whose note-on is event `index`; -1 for none.
int entry_of(const std::vector<NoteEntry>& entries, uint32_t index);
// An entry is drawn unless it lies right of the grid, below it or above its top.
bool entry_drawn(const NoteEntry& e, const Layout& layout);

// The subdivision exponent of each displayed measure: parts per beat = 2^(e / f).
std::vector<int> subdivision_parts(const std::vector<MeasureGrid>& measures, int zoom_measures);

} // namespace virella::note

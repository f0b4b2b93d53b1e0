// The program's own clipboard (one slot per track number and the length of the copied stretch)
// and the operations between it and the selected tracks: Copy, Cut, Clear, Delete and Paste.
// Each returns Msg::none when it ran, or the message that refused or stopped it.
#pragma once
#include "editing/scope.h"
#include "model/messages.h"
#include "model/song.h"

#include <array>
#include <cstdint>
#include <vector>

namespace virella::editing {

// Events of one track, times relative to the start of the copied stretch, no DATA_END. A
// system-exclusive event holds in data1/data2 the index of its bytes in `sysex`, so that the
// clipboard owns its data and survives New and Open.
struct ClipSlot {
    std::vector<Event> events;
    std::vector<std::vector<uint8_t>> sysex;
    bool empty() const { return events.empty(); }
};

struct Clipboard {
    std::array<ClipSlot, kTracks> slot; // one per track number
    uint32_t length = 0; // ticks
    bool empty() const {
        for (const ClipSlot& s : slot)
            if (!s.empty()) return false;
        return true;
    }
};

// Copy: the stretch from the earliest start to the latest end rounded up to a bar line.
// Msg::nothing_copied when no slot received an event. Out of memory leaves the clipboard as it
// was and gives Msg::out_of_memory.
Msg copy_events(const Song& song, const EditScope& scope, Clipboard& clip);
// Removes the events in scope (a note-on with its note-off, wherever that lies).
Msg clear_events(Song& song, const EditScope& scope);
// Clear, then later events move back by the first region's end minus the earliest start;
// Msg::cant_delete_hole with more than one region. Kept events stay in time order.
Msg delete_events(Song& song, const EditScope& scope);
// Copy, then Clear; nothing is removed when the copy failed.
Msg cut_events(Song& song, const EditScope& scope, Clipboard& clip);

struct PasteParams {
    bool merge = false;
    uint16_t repeats = 1; // 1..999
    uint32_t at = 0;      // ticks
};
// The tracks a paste lands on: slot i0 + k to track t0 + k, i0 the first non-empty slot, t0 the
// first selected track, both within 1..64, only where the slot holds events.
std::vector<int> paste_destinations(const Song& song, const Clipboard& clip);
// Selects exactly the destinations (tracks past either end keep their flags) and pastes there.
// Msg::nothing_to_paste for an empty clipboard; Msg::too_many_events stops at the first track
// that would overflow (those done keep their paste); Msg::out_of_range when the paste would end
// past the largest time.
Msg paste_events(Song& song, const Clipboard& clip, const PasteParams& p);

} // namespace virella::editing

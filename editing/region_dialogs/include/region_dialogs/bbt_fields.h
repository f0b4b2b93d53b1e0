// Bar, beat and tick fields of a table-driven dialog, limited by the song's meter: bar 1..999,
// beat 1..beats per bar, tick 0..ticks per beat - 1.
#pragma once
#include "dialogs/dialog_table.h"
#include "model/song.h"

#include <cstdint>

namespace virella::region_dialogs {

struct BbtFields {
    int16_t bar = 1, beat = 1, tick = 0;
    bool operator==(const BbtFields&) const = default;
};

// Adds the three fields with identifiers first, first + 1 and first + 2, the caption before
// the bar field and the beat and tick fields on its row.
void add_bbt_fields(DialogTable& table, int16_t first, BbtFields& fields, const Song& song,
                    const char* caption);
// The position as the fields show it; a time past what they take shows the last they take.
BbtFields bbt_fields_of(const Song& song, uint32_t ticks);
uint32_t ticks_of(const Song& song, const BbtFields& fields);

} // namespace virella::region_dialogs

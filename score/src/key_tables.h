// Inside the score library: the key signature a staff draws and the table of a song key.
#pragma once
#include "score/symbols.h"

namespace virella::score {

// Key table 1..15 of the song's key 0..14 (1 for anything else).
uint8_t key_table_of(uint8_t song_key);
KeySig make_key_signature(uint8_t key_table, StaffKind kind);

} // namespace virella::score

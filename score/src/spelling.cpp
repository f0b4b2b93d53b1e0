// The key spelling tables and the key signatures drawn from them.
#include "key_tables.h"

#include "score/score_model.h"

namespace virella::score {

namespace {

// Per key table 1..15, per pitch class C..B: diatonic step, accidental shown, accidental kind.
// Keys 14 and 15 show a natural on C: both hold C flat in their signature.
struct Cell {
    // step runs from 1 for C to 7 for B; 0 is the B of the octave below and 8 the C of the octave
    // above. kind is cast straight to Accidental, so its numbers must match that enum.
    uint8_t step, shown, kind;
};
// clang-format off
constexpr Cell kKeyTables[15][12] = {
    {{1, 0, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 1}, {3, 0, 0}, {4, 0, 0}, {4, 1, 1}, {5, 0, 0}, {5, 1, 1}, {6, 0, 0}, {6, 1, 1}, {7, 0, 0}},
    {{1, 0, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 1}, {3, 0, 0}, {4, 1, 0}, {4, 0, 1}, {5, 0, 0}, {5, 1, 1}, {6, 0, 0}, {6, 1, 1}, {7, 0, 0}},
    {{1, 1, 0}, {1, 0, 1}, {2, 0, 0}, {2, 1, 1}, {3, 0, 0}, {4, 1, 0}, {4, 0, 1}, {5, 0, 0}, {5, 1, 1}, {6, 0, 0}, {6, 1, 1}, {7, 0, 0}},
    {{1, 1, 0}, {1, 0, 1}, {2, 0, 0}, {2, 1, 1}, {3, 0, 0}, {4, 1, 0}, {4, 0, 1}, {5, 1, 0}, {5, 0, 1}, {6, 0, 0}, {6, 1, 1}, {7, 0, 0}},
    {{1, 1, 0}, {1, 0, 1}, {2, 1, 0}, {2, 0, 1}, {3, 0, 0}, {4, 1, 0}, {4, 0, 1}, {5, 1, 0}, {5, 0, 1}, {6, 0, 0}, {6, 1, 1}, {7, 0, 0}},
    {{1, 1, 0}, {1, 0, 1}, {2, 1, 0}, {2, 0, 1}, {3, 0, 0}, {4, 1, 0}, {4, 0, 1}, {5, 1, 0}, {5, 0, 1}, {6, 1, 0}, {6, 0, 1}, {7, 0, 0}},
    {{1, 1, 0}, {1, 0, 1}, {2, 1, 0}, {2, 0, 1}, {3, 1, 0}, {3, 0, 1}, {4, 0, 1}, {5, 1, 0}, {5, 0, 1}, {6, 1, 0}, {6, 0, 1}, {7, 0, 0}},
    {{0, 0, 1}, {1, 0, 1}, {2, 1, 0}, {2, 0, 1}, {3, 1, 0}, {3, 0, 1}, {4, 0, 1}, {5, 1, 0}, {5, 0, 1}, {6, 1, 0}, {6, 0, 1}, {7, 1, 0}},
    {{1, 0, 0}, {2, 1, 2}, {2, 0, 0}, {3, 1, 2}, {3, 0, 0}, {4, 0, 0}, {5, 1, 2}, {5, 0, 0}, {6, 1, 2}, {6, 0, 0}, {7, 0, 2}, {7, 1, 0}},
    {{1, 0, 0}, {2, 1, 2}, {2, 0, 0}, {3, 0, 2}, {3, 1, 0}, {4, 0, 0}, {5, 1, 2}, {5, 0, 0}, {6, 1, 2}, {6, 0, 0}, {7, 0, 2}, {7, 1, 0}},
    {{1, 0, 0}, {2, 1, 2}, {2, 0, 0}, {3, 0, 2}, {3, 1, 0}, {4, 0, 0}, {5, 1, 2}, {5, 0, 0}, {6, 0, 2}, {6, 1, 0}, {7, 0, 2}, {7, 1, 0}},
    {{1, 0, 0}, {2, 0, 2}, {2, 1, 0}, {3, 0, 2}, {3, 1, 0}, {4, 0, 0}, {5, 1, 2}, {5, 0, 0}, {6, 0, 2}, {6, 1, 0}, {7, 0, 2}, {7, 1, 0}},
    {{1, 0, 0}, {2, 0, 2}, {2, 1, 0}, {3, 0, 2}, {3, 1, 0}, {4, 0, 0}, {5, 0, 2}, {5, 1, 0}, {6, 0, 2}, {6, 1, 0}, {7, 0, 2}, {7, 1, 0}},
    {{1, 1, 0}, {2, 0, 2}, {2, 1, 0}, {3, 0, 2}, {3, 1, 0}, {4, 0, 0}, {5, 0, 2}, {5, 1, 0}, {6, 0, 2}, {6, 1, 0}, {7, 0, 2}, {8, 0, 2}},
    {{1, 1, 0}, {2, 0, 2}, {2, 1, 0}, {3, 0, 2}, {4, 0, 2}, {4, 1, 0}, {5, 0, 2}, {5, 1, 0}, {6, 0, 2}, {6, 1, 0}, {7, 0, 2}, {8, 0, 2}},
};
// clang-format on

// Where the k-th accidental of a signature sits below the clef's reference, in twelfths of p.
constexpr int8_t kSharpPattern[7] = {0, 3, -1, 2, 5, 1, 4};
constexpr int8_t kFlatPattern[7] = {4, 1, 5, 2, 6, 3, 7};

} // namespace

// Song keys 0 to 14 become tables 1 to 15; a larger value falls back to table 1.
uint8_t key_table_of(uint8_t song_key) {
    return uint8_t(song_key < 15 ? song_key + 1 : 1);
}

// The diatonic number counts seven steps per octave. Pitch 60 in table 1 gives 7 * 5 + 1 = 36;
// pitch 71 in table 14 is a C flat with step 8 and gives 43, the same number as the C at pitch 72.
Spelling spell(uint8_t pitch, uint8_t key_table) {
    // Keeps the row index below within the 15 tables.
    if (key_table < 1 || key_table > 15) key_table = 1;
    const Cell& c = kKeyTables[key_table - 1][pitch % 12];
    return Spelling{int16_t(7 * (pitch / 12) + c.step), c.shown != 0, Accidental(c.kind)};
}

// Position 0 is diatonic 42 (pitch 71 in table 1) on the treble staff and 30 (pitch 50) on the
// other, the pitches make_staff sets as middle_pitch. Middle C, diatonic 36, lands at -6 and at 6.
int16_t staff_position(StaffKind kind, int16_t diatonic) {
    return int16_t(diatonic - (kind == StaffKind::treble ? 42 : 30));
}

KeySig make_key_signature(uint8_t key_table, StaffKind kind) {
    KeySig k;
    k.key = key_table >= 1 && key_table <= 15 ? key_table : 1;
    // Tables 1 to 8 carry 0 to 7 sharps and tables 9 to 15 carry 1 to 7 flats, so table 11 has a
    // count of 3.
    const bool flats = k.key >= 9;
    k.count = uint8_t(flats ? k.key - 8 : k.key - 1);
    k.kind = flats ? flat : sharp;
    const int clef = kind == StaffKind::treble ? 4 : 2;
    // All seven offsets are filled whatever the count, so a reader must stop at count. The first
    // sharp gets 0 - 4 = -4 on the treble staff and 0 - 2 = -2 on the other.
    for (int i = 0; i < 7; ++i)
        k.offset12[size_t(i)] = int8_t((flats ? kFlatPattern[i] : kSharpPattern[i]) - clef);
    return k;
}

} // namespace virella::score

// Character codes of the music font for every symbol of the score. The staff window maps these
// codes to the glyphs of the font it draws with, through one table.
#pragma once
#include <cstdint>

namespace virella::score::glyph {

inline constexpr uint8_t f_clef = 33;
inline constexpr uint8_t g_clef = 71; // drawn p / 12 lower with an outline (TrueType) font

inline constexpr uint8_t filled_head = 41; // sixty-fourth .. quarter
inline constexpr uint8_t half_head = 42;
inline constexpr uint8_t whole_head = 34;
inline constexpr uint8_t dot = 70;

inline constexpr uint8_t natural = 67; // accidentals are natural + the accidental kind
inline constexpr uint8_t sharp = 68;
inline constexpr uint8_t flat = 69;

// Rests by value type 0 (sixty-fourth) .. 6 (whole).
inline constexpr uint8_t rest[7] = {66, 65, 64, 47, 46, 45, 44};

// Flags of unbeamed stems by value type 0..3 (sixty-fourth .. eighth).
inline constexpr uint8_t flag_up[4] = {40, 39, 38, 37};
inline constexpr uint8_t flag_down[4] = {63, 62, 61, 60};

// The head of value type 0..6; the accidental of kind 0 natural, 1 sharp, 2 flat.
constexpr uint8_t head(int type) {
    return type >= 6 ? whole_head : type == 5 ? half_head : filled_head;
}
constexpr uint8_t accidental(int kind) {
    return uint8_t(natural + kind);
}

} // namespace virella::score::glyph

// Pixel places of the score's staff positions, with the staff unit p (the music font's height)
// in pixels. Layout code calls these so that screen and printer use the same numbers.
#pragma once
#include "score/symbols.h"

namespace virella::score {

// y of a head's glyph origin below the staff's y; its centre lies p / 2 lower.
constexpr int glyph_y(int p, StaffKind kind, int16_t diatonic) {
    return (kind == StaffKind::bass ? -p : 0) + p * (42 - diatonic) / 12;
}
// The same for a staff position (the middle line is position 0).
constexpr int position_glyph_y(int p, StaffKind kind, int position) {
    return glyph_y(p, kind, int16_t(position + (kind == StaffKind::bass ? 30 : 42)));
}
constexpr int position_centre_y(int p, StaffKind kind, int position) {
    return position_glyph_y(p, kind, position) + p / 2;
}
// Staff line i (0 = top .. 4 = bottom) below the staff's y: p/6, p/3, p/2, 4p/6, 5p/6.
constexpr int staff_line_y(int p, int i) {
    return p * (i + 1) / 6;
}
// A head at this position sits on a line (its dot is raised by p / 12).
constexpr bool on_line(int position) {
    return position % 2 == 0;
}
// Ledger lines a head needs: positions more than 5 steps from the middle line.
constexpr int ledger_lines(int position) {
    const int a = position < 0 ? -position : position;
    return a > 5 ? (a - 4) / 2 : 0;
}

} // namespace virella::score

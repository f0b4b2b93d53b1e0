// The note editor's geometry: the status strip, the keyboard, the grid and the ruler for a
// client size, the bar of a pitch and the pitch under the pointer. No Qt.
#pragma once
#include <cstdint>

namespace virella::note {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const Rect&) const = default;
};

struct Metrics {
    int column_unit = 10;
    int line_unit = 16;
    int caption_height = 20;
};

inline constexpr int kOctaves = 10;
inline constexpr int kDefaultLowestOctave = 3;
inline constexpr int kMaxGridRight = 1023;

struct Layout {
    Metrics metrics;
    int width = 0, height = 0; // the client area
    int visible_octaves = 1;
    int lowest_octave = kDefaultLowestOctave;
    int white = 1, black = 1; // key heights
    Rect keyboard;
    Rect grid;  // the bars' area; bars are placed relative to its top left
    Rect ruler; // below the grid, the full width

    int grid_height() const { return grid.height(); }
    int grid_width() const { return grid.width(); }
};

// The layout of a client area; the lowest octave is lowered when fewer octaves fit above it.
Layout make_layout(const Metrics& m, int width, int height, int lowest_octave);

struct BarSpan {
    int top = 0, bottom = 0; // relative to the grid top; bottom is one past the bar
};
// The rows of a pitch's bar (negative or beyond the grid when the pitch is not shown).
BarSpan bar_rows(const Layout& l, int pitch);
bool is_white_key(int pitch);
// The pitch under a row of the grid (relative to its top), never below 0 nor above 127.
int pitch_at(const Layout& l, int y);
// The white key whose band holds the row, and that band's rows (bottom one past them).
struct WhiteBand {
    int pitch = 0;
    int top = 0, bottom = 0;
};
WhiteBand white_band_at(const Layout& l, int y);
// The pitch a dragged bar takes: the white key under the pointer, a semitone higher when the
// bar reaches the band's top, lower when it reaches its bottom (bottoms one past the rows).
int moved_pitch(const Layout& l, int pointer_y, int bar_top, int bar_bottom);

} // namespace virella::note

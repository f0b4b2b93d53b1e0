/*
 * Divides a client area into keyboard, grid and ruler and converts between pitches and pixel rows.
 * Rows count downwards and pitches upwards, so the conversions measure from the grid's bottom.
 * pitch_at() and moved_pitch() both start from the white key found by white_band_at() and shift it
 * by a semitone at most.
 */
#include "note_layout.h"

#include <algorithm>

namespace virella::note {

namespace {
constexpr int kWhiteSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
} // namespace

Layout make_layout(const Metrics& m, int width, int height, int lowest_octave) {
    Layout l;
    l.metrics = m;
    l.width = width;
    l.height = height;
    // With the default metrics and height 419 this is 400: 7 octaves fit, the lowest is at most 3,
    // white keys are 380 / 49 = 7 high, and the grid ends at 20 + 343 = 363.
    const int keys_bottom = height - m.line_unit - 3;
    l.visible_octaves = std::clamp(keys_bottom / 56, 1, kOctaves);
    l.lowest_octave = std::clamp(lowest_octave, 0, kOctaves - l.visible_octaves);
    const int keys_height = std::max(keys_bottom - m.caption_height, 0);
    l.white = std::max(keys_height / (l.visible_octaves * 7), 1);
    l.black = std::max(l.white * 3 / 4, 1);
    l.keyboard = {0, m.caption_height, 6 * m.column_unit, keys_bottom};
    const int grid_bottom = m.caption_height + l.visible_octaves * 7 * l.white;
    l.grid = {6 * m.column_unit, m.caption_height, std::min(width, kMaxGridRight), grid_bottom};
    l.ruler = {0, grid_bottom, std::min(width, kMaxGridRight), grid_bottom + m.line_unit + 3};
    return l;
}

bool is_white_key(int pitch) {
    const int s = ((pitch % 12) + 12) % 12;
    return s == 0 || s == 2 || s == 4 || s == 5 || s == 7 || s == 9 || s == 11;
}

BarSpan bar_rows(const Layout& l, int pitch) {
    const int w = l.white, b = l.black;
    const int r = pitch - 12 * l.lowest_octave;
    // Stays within 0 to 11 below the lowest octave too: r -1 gives s 11 and o -1.
    const int s = ((r % 12) + 12) % 12;
    const int o = (r - s) / 12;
    const int offsets[12] = {
        0,     w - b / 2,     w,     2 * w - b / 2, 2 * w, 3 * w, 4 * w - b / 2,
        4 * w, 5 * w - b / 2, 5 * w, 6 * w - b / 2, 6 * w};
    // With w 8 the lowest white key's bar fills 5 rows, h - 6 to h - 2, within its band of the
    // last 8.
    int top = l.grid_height() - offsets[s] - o * 7 * w - w / 2;
    if (is_white_key(s)) top -= w / 4;
    return {top, top + w / 2 + 1};
}

WhiteBand white_band_at(const Layout& l, int y) {
    const int h = l.grid_height(), w = l.white;
    // Rows outside the grid count as its nearest edge row.
    const int d = std::clamp(h - y - 1, 0, std::max(h - 1, 0));
    const int k = d / w;
    WhiteBand band;
    band.pitch = kWhiteSemitone[k % 7] + 12 * (k / 7 + l.lowest_octave);
    band.top = h - (k + 1) * w;
    band.bottom = h - k * w;
    return band;
}

int pitch_at(const Layout& l, int y) {
    const int h = l.grid_height(), w = l.white;
    const int d = std::clamp(h - y - 1, 0, std::max(h - 1, 0));
    const int q = d % w;
    int pitch = white_band_at(l, y).pitch;
    // With w 8, the rows 6 and 7 above the band's bottom go up a semitone, 0 to 2 go down, and 3
    // to 5 keep the white key.
    if (q >= w - w / 4)
        ++pitch;
    else if (q <= w / 4)
        --pitch;
    return std::clamp(pitch, 0, 127);
}

int moved_pitch(const Layout& l, int pointer_y, int bar_top, int bar_bottom) {
    const WhiteBand band = white_band_at(l, pointer_y);
    int pitch = band.pitch;
    // The top is tested first, so a bar that reaches both edges goes up.
    if (bar_top <= band.top)
        ++pitch;
    else if (bar_bottom >= band.bottom)
        --pitch;
    return std::clamp(pitch, 0, 127);
}

} // namespace virella::note

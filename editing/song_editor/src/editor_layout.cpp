/*
 * Turns window measures into bars, rows and hit areas, and fills the record the song editor is
 * painted from. lay_out() works out the marks, names and numbers of the bar columns once, then
 * combines them with each track's notes from the bar index. That index must have been rebuilt for
 * the current song beforehand, since it is only looked up here.
 */
#include "song_editor/editor_layout.h"

#include "song_editor/bookmarks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace virella::song_editor {

int EditorGeometry::bars_shown(int client_width) const {
    const int w = std::max(1, char_width);
    // With 8-pixel characters, 640 pixels are 80 characters; less the 24 left of the grid that
    // makes 28 bars, cut to 27. A narrower window still gets one bar.
    return std::clamp((client_width / w - 24) / 2, 1, kMaxBarsShown);
}

int EditorGeometry::rows_shown(int client_height) const {
    const int h = std::max(1, line_height);
    return std::clamp((client_height - header_height()) / h, 0, kTracks);
}

EditorGeometry::Hit EditorGeometry::hit(int x, int y, int bars, int rows) const {
    Hit h;
    const int dy = y - header_height();
    // Rounds down for negative distances too: with 16-pixel rows, -1 and -16 give row -1, and -17
    // gives -2. Plain division would put -1 in row 0.
    h.row = dy >= 0 ? dy / std::max(1, line_height) : -1 - (-dy - 1) / std::max(1, line_height);
    const int dx = x - grid_left();
    h.column = dx >= 0 ? dx / bar_width() : -1 - (-dx - 1) / bar_width();
    // The order decides the overlaps: the header takes its full width, and the space below the
    // last row counts as beyond even under the names.
    if (y < header_height())
        h.area = Area::header;
    else if (h.row >= rows)
        h.area = Area::beyond;
    else if (x < grid_left())
        h.area = Area::names;
    else
        h.area = h.column < bars ? Area::grid : Area::beyond;
    return h;
}

Fill cell_fill(bool note, bool marked) {
    if (note) return marked ? Fill::black : Fill::grey;
    return marked ? Fill::light : Fill::white;
}

uint32_t bar_of(const Song& song, uint32_t time) {
    return ticks_to_bbt(song.metermap, song.songinfo.resolution, time).bar;
}

uint32_t start_of_bar(const Song& song, uint32_t bar) {
    // Bar 0 is treated as bar 1.
    return bar_start(song.metermap, song.songinfo.resolution, std::max<uint32_t>(bar, 1));
}

void lay_out(EditorLayout& l, const Song& song, const BarIndex& index,
             const editing::RegionList& regions) {
    // A negative row count is taken as 0; the bar count is converted as it stands and must not be
    // negative.
    const size_t bars = size_t(l.bars), rows = size_t(std::max(0, l.rows));
    const uint16_t res = song.songinfo.resolution;
    // Which bars of the view are marked, once for all rows.
    std::vector<uint8_t> marked(bars, 0);
    l.bookmark_names.assign(bars, {});
    l.bar_numbers.assign(bars, 0);
    uint32_t from = start_of_bar(song, l.first_bar);
    for (size_t j = 0; j < bars; ++j) {
        const uint32_t bar = l.first_bar + uint32_t(j);
        const uint32_t to = start_of_bar(song, bar + 1);
        // Bars above 999 are shown as unmarked.
        marked[j] = bar <= 999 && regions.marked_bar(song.metermap, res, bar);
        if (const int b = bookmark_in(song, from, to); b >= 0)
            l.bookmark_names[j] = bookmark_name(song.bookmarks[size_t(b)]);
        // Counted from the left edge of the view, not from bar 1: a view from bar 6 shows 6, 10,
        // 14.
        if (j % 4 == 0) l.bar_numbers[j] = bar;
        // The end of one bar is the start of the next, which saves a conversion per column.
        from = to;
    }
    const uint32_t position_bar = bar_of(song, song.song_position);
    l.position_column = position_bar >= l.first_bar && position_bar < l.first_bar + bars
                            ? int(position_bar - l.first_bar)
                            : -1;
    l.cells.assign(rows * bars, Fill::white);
    l.track_texts.assign(rows, {});
    l.track_selected.assign(rows, 0);
    for (size_t r = 0; r < rows; ++r) {
        const int t = l.top + int(r);
        // Rows past the last track keep the white cells and empty texts assigned above.
        if (t >= kTracks) break;
        const TrkInfo& info = song.trkinfo[size_t(t)];
        char text[40];
        std::snprintf(text, sizeof text, "%2d %.*s", t + 1, int(strnlen(info.name, 20)), info.name);
        l.track_texts[r] = text;
        l.track_selected[r] = info.selected != 0;
        for (size_t j = 0; j < bars; ++j)
            l.cells[r * bars + j] = cell_fill(index.starts_note(t, l.first_bar + uint32_t(j)),
                                              info.selected && marked[j]);
    }
}

} // namespace virella::song_editor

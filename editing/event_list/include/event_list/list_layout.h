// Where the event list's columns and rows lie, from the fixed font's character width W and line
// height h, and the lines on screen as a paint reads them: a paint takes this record and never
// the song.
#pragma once
#include "event_list/list_model.h"

#include <vector>

namespace virella::evlist {

struct ListGeometry {
    int w = 8;  // character width of the fixed font
    int h = 16; // font height plus external leading

    // Left edge of each cell, by ListCell; the margin with the current-line mark is 0..W.
    int cell_left(int cell) const;
    // The right edge of a cell: the next cell's left edge, or the sheet's right edge.
    int cell_right(int cell) const;
    // The whole sheet: the Duration column ends it, 18 W wide.
    int width() const { return 80 * w; }
    int row_top(int row) const { return (row + 1) * (h + 1) + (h + 1) / 2 + 1; }
    int header_top() const { return row_top(-1); }
    // Whole rows that fit a client area of that height, 0..50.
    int rows_for(int client_height) const;
    // The row under y, -1 above the first.
    int row_at(int y) const;
};

struct ListLayout {
    ListGeometry geometry;
    int track = 0;
    int rows = 0;    // rows that fit
    int current = 0; // the current line, among `lines`
    int scroll_x = 0;
    std::vector<ListLine> lines; // the lines that hold events, at most `rows`
};

// Header texts and the cell each stands over.
struct ListHeader {
    int cell;
    const char* text;
};
inline constexpr ListHeader kListHeaders[] = {{cell_channel, "Chan  Time"},
                                              {cell_status, "Status"},
                                              {cell_data1, "Data 1"},
                                              {cell_data2, "Data 2"},
                                              {cell_duration, "Duration"}};

} // namespace virella::evlist

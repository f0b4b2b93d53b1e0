// Where the sheet's columns and rows lie, from the window font's measures, and the layout of
// the rows on screen: the texts and flags a paint needs, so that a paint reads this record and
// never the song.
#pragma once
#include "model/song.h"
#include "tracksheet/sheet_cells.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace virella {

struct SheetMetrics {
    int char_width = 8;   // average character width W
    int line_height = 16; // font height plus external leading h
    // Width of a text in the window font.
    std::function<int(const std::string&)> extent;
};

struct SheetGeometry {
    std::array<int, kSheetColumns> left{};  // left edge of each column, by SheetColumn
    std::array<int, kSheetColumns> right{}; // where a click in the column ends
    int width = 0;                          // the whole sheet
    int h = 16;

    static SheetGeometry from(const SheetMetrics& m);
    int row_top(int row) const { return (row + 1) * (h + 1) + (h + 1) / 2 + 1; }
    int header_top() const { return row_top(-1); }
    int visible_rows(int client_height) const;
    // The row under y (0-based among the visible rows, at least 0).
    int row_at(int y) const;
    // The column under x (sheet coordinates): a SheetColumn, col_number or col_events.
    int column_at(int x) const;
};

// One visible row as it is painted.
struct SheetRow {
    int track = 0;
    bool selected = false;
    std::array<std::string, kSheetColumns> cells;
};

struct SheetLayout {
    SheetGeometry geometry;
    int top = 0;  // first track shown
    int rows = 0; // visible rows
    int current_column = 0;
    int scroll_x = 0;
    std::vector<SheetRow> visible;
};

// Fills the visible rows' texts and flags from the song.
void lay_out_rows(SheetLayout& layout, const Song& song);

} // namespace virella

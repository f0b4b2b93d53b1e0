/*
 * Places the list's cells across the sheet and converts between vertical pixels and rows, each
 * taking h + 1 pixels.
 */
#include "event_list/list_layout.h"

#include <algorithm>

namespace virella::evlist {

namespace {
// In characters: channel, time, status, data 1, data 2, duration.
constexpr int kCellChars[kListCells] = {1, 5, 20, 42, 52, 62};
} // namespace

int ListGeometry::cell_left(int cell) const {
    return kCellChars[std::clamp(cell, 0, kListCells - 1)] * w;
}

int ListGeometry::cell_right(int cell) const {
    return cell + 1 < kListCells ? cell_left(cell + 1) : width();
}

int ListGeometry::rows_for(int client_height) const {
    const int rows = (client_height - h - (h + 1) / 2 - 1) / (h + 1);
    return std::clamp(rows, 0, kMaxRows);
}

int ListGeometry::row_at(int y) const {
    const int from = y - row_top(0);
    // Negative offsets are caught before dividing, since -5 / 17 truncates to 0, the first row; no
    // upper limit applies.
    return from < 0 ? -1 : from / (h + 1);
}

} // namespace virella::evlist

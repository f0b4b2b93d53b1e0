/*
 * Computes where columns and rows lie, maps points back to them, and fills the rows a paint shows.
 * Column edges build up from left to right from text widths, so a wider caption shifts the columns
 * after it. A row takes h + 1 pixels, below a header row and a margin of about half a row.
 * lay_out_rows relies on the layout's top and rows being set beforehand.
 */
#include "tracksheet/sheet_geometry.h"

#include <algorithm>

namespace virella {

SheetGeometry SheetGeometry::from(const SheetMetrics& m) {
    SheetGeometry g;
    const int w = m.char_width;
    auto ext = [&](const char* s) {
        // Without a measuring function a text counts as its length times the average width: "Solo
        // " at width 8 gives 40.
        return m.extent ? m.extent(s) : int(std::string(s).size()) * w;
    };
    auto& l = g.left;
    l[col_number] = 0;
    l[col_name] = 3 * w;
    l[col_instrument] = 25 * w;
    l[col_solo] = 47 * w;
    l[col_status] = l[col_solo] + ext("Solo ");
    l[col_mode] = l[col_status] + ext("Status ");
    l[col_port] = l[col_mode] + ext("Linear ");
    l[col_chan] = l[col_port] + ext("Port ");
    l[col_pitch] = l[col_chan] + ext("Chan ");
    l[col_bank] = l[col_pitch] + ext("Pitch ");
    l[col_patch] = l[col_bank] + ext("Bank ") + 4;
    l[col_vol] = l[col_patch] + ext("Patch ");
    l[col_pan] = l[col_vol] + ext("Vol ") + 4;
    l[col_events] = l[col_pan] + ext("Pan ") + 2;
    g.width = l[col_events] + 8 * w;
    // Name and Instrument answer clicks over their 21 characters, the others to the next edge.
    const int order[] = {col_number, col_name, col_instrument, col_solo,  col_status,
                         col_mode,   col_port, col_chan,       col_pitch, col_bank,
                         col_patch,  col_vol,  col_pan,        col_events};
    // A right edge is the left edge of the next column on screen, hence the explicit order; the
    // last column ends at the sheet's width.
    for (size_t i = 0; i < std::size(order); ++i)
        g.right[size_t(order[i])] = i + 1 < std::size(order) ? l[size_t(order[i + 1])] : g.width;
    g.right[col_name] = 24 * w;
    g.right[col_instrument] = 46 * w;
    g.h = m.line_height;
    return g;
}

int SheetGeometry::visible_rows(int client_height) const {
    // With h = 16 and a height of 400 this is 375 / 17 = 22 whole rows.
    const int n = (client_height - h - (h + 1) / 2 - 1) / (h + 1);
    return std::clamp(n, 0, kTracks);
}

int SheetGeometry::row_at(int y) const {
    // Points in the header give 0, and there is no upper limit. With h = 16, y = 50 gives 25 / 17
    // = row 1.
    return std::max(0, (y - (h + 1) / 2 - h - 1) / (h + 1));
}

int SheetGeometry::column_at(int x) const {
    for (int c = 0; c < kSheetColumns; ++c)
        if (x >= left[size_t(c)] && x < right[size_t(c)]) return c;
    // The gaps after Name and Instrument belong to no column and fall to col_number, as does a
    // negative x.
    return x >= width ? col_events : col_number;
}

void lay_out_rows(SheetLayout& layout, const Song& song) {
    layout.visible.clear();
    // Tracks run out before rows near the end of the song, so visible can hold fewer entries than
    // rows.
    for (int r = 0; r < layout.rows && layout.top + r < kTracks; ++r) {
        SheetRow row;
        row.track = layout.top + r;
        row.selected = song.trkinfo[size_t(row.track)].selected != 0;
        for (int c = 0; c < kSheetColumns; ++c)
            row.cells[size_t(c)] = cell_text(song, row.track, c);
        layout.visible.push_back(std::move(row));
    }
}

} // namespace virella

// The song editor's geometry and the record it paints from. With W the average character width
// and h the font height: a header two and a half lines high (the Edit Bookmarks button 24 W wide
// at the left, bookmark names over their bars, the song position's block, the bar numbers of
// every fourth bar on a grey band), the track column ("%2d %s" from W, 21 W wide), and the grid
// from 24 W, a bar 2 W wide and a row h high. No Qt: the view measures, this lays out.
#pragma once
#include "editing/regions.h"
#include "model/song.h"
#include "song_editor/bar_index.h"

#include <cstdint>
#include <string>
#include <vector>

namespace virella::song_editor {

inline constexpr int kMaxBarsShown = 27;

struct EditorGeometry {
    int char_width = 8;
    int line_height = 16;

    int header_height() const { return 2 * line_height + line_height / 2; }
    int button_width() const { return 24 * char_width; }
    int button_height() const { return line_height + line_height / 2; }
    int track_text_x() const { return char_width; }
    int grid_left() const { return 24 * char_width; }
    int bar_width() const { return 2 * char_width; }
    int bar_x(int column) const { return grid_left() + column * bar_width(); }
    int row_y(int row) const { return header_height() + row * line_height; }
    int band_y() const { return line_height + line_height / 2; }
    // Bars across a client width, 1..27, and rows down a client height, 0..64.
    int bars_shown(int client_width) const;
    int rows_shown(int client_height) const;

    enum class Area { header, names, grid, beyond };
    struct Hit {
        Area area = Area::beyond;
        int column = 0; // bar column, may lie outside 0..bars-1 beside the grid
        int row = 0;    // row, may lie outside 0..rows-1 above or below the rows
    };
    Hit hit(int x, int y, int bars, int rows) const;
};

enum class Fill : uint8_t { white, light, grey, black };
// Black when a note starts in a marked bar of a selected track, grey for a note alone, very
// light grey for a marked bar of a selected track alone, else white.
Fill cell_fill(bool starts_note, bool marked_and_selected);

struct EditorLayout {
    uint32_t first_bar = 1; // bars are 1-based
    int top = 0;            // first track shown, 0-based
    int bars = 1, rows = 0;
    std::vector<Fill> cells; // rows x bars, row by row
    std::vector<std::string> track_texts;
    std::vector<uint8_t> track_selected;
    std::vector<std::string> bookmark_names; // per bar column; empty when none
    std::vector<uint32_t> bar_numbers;       // per column: the bar number shown there, 0 none
    int position_column = -1;                // the song position's bar; -1 outside the view

    Fill at(int row, int column) const { return cells[size_t(row * bars + column)]; }
};

// Fills the record for the bars and rows it asks for (first_bar, top, bars, rows set).
void lay_out(EditorLayout& layout, const Song& song, const BarIndex& index,
             const editing::RegionList& regions);
// The bar (1-based) that holds a time, and the time a bar starts at.
uint32_t bar_of(const Song& song, uint32_t time);
uint32_t start_of_bar(const Song& song, uint32_t bar);

} // namespace virella::song_editor

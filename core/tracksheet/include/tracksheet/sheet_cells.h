// The track sheet's columns, the text each cell shows and the keypad steps of each column's
// value. Nothing here draws or knows Qt: the view lays these texts out and paints them.
#pragma once
#include "model/song.h"

#include <array>
#include <cstdint>
#include <string>

namespace virella {

enum SheetColumn : int {
    col_name,
    col_instrument,
    col_solo,
    col_status,
    col_mode,
    col_port,
    col_chan,
    col_pitch,
    col_bank,
    col_patch,
    col_vol,
    col_pan,
    kEditableColumns, // the current column is one of the above
    col_number = kEditableColumns,
    col_events,
    kSheetColumns
};

// "Name" ... "Events"; the number column has no header.
const char* column_header(int column);
// The cell's text exactly as the sheet prints it ("%2d ", " %-21s", " ---" ...).
std::string cell_text(const Song& song, int track, int column);

// The values stepped by keypad + and -, and what must follow the step.
enum class StepSend { none, program, bank_and_program, volume, pan };
struct StepContext {
    bool playing = false;
    bool ctrl = false;    // a step of 10 where a column allows it
    int output_ports = 1; // the manager's output port count
};
struct StepResult {
    bool changed = false;
    bool route_input = false; // port or channel changed
    StepSend send = StepSend::none;
};
// Steps one track's value in a column (not Solo, which acts on the current track alone).
StepResult step_cell(TrkInfo& t, int column, int delta, const StepContext& ctx);

// Enter or a double click on the Status cell of one selected track.
void toggle_status(TrkInfo& t, bool playing);
// Mode's own step: Linear -> Loop -> Link -> Linear, Setup -> Loop.
void cycle_mode(TrkInfo& t);
// Solo on the current track (0-based): the solo track is switched off, a Play track becomes
// solo, and any other status leaves the solo as it was.
void toggle_solo(Song& song, int track);

} // namespace virella

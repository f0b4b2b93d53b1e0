/*
 * Checks the sheet's cell texts, keypad steps, Enter toggles and column positions on plain song
 * and track values, with no window or event loop. The texts and steps are tables of cases run
 * through cell_text and step_cell, where with() builds a track with one field set and field()
 * reads the same field back. The stored forms differ by column: patch and bank keep 0 for none and
 * are shown one lower, the port is shown one higher, and pan is shown less 64.
 */
#include "tracksheet/sheet_cells.h"
#include "tracksheet/sheet_geometry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace virella {
namespace {

TEST(SheetCells, EachColumnShowsItsStoredValueInItsForm) {
    Song s;
    TrkInfo& t = s.trkinfo[4];
    std::strcpy(t.name, "Bass");
    std::strcpy(t.instrument, "Fretless");
    // Chosen at edges: 0 in channel and patch shows as dashes, port 2 as 3, pan 128 as 64, volume
    // 128 as 127, and mode 3 has a name of its own.
    t.channel = 0, t.port = 2, t.play_status = 0, t.patch = 0, t.mode = 3, t.pan = 128;
    t.bank = 301, t.pitch = -12, t.volume = 128;
    // A new track already holds its end marker, so the event goes in front of it and the Events
    // cell shows 1.
    s.patinfo[4].events.insert(s.patinfo[4].events.begin(), Event{0x90, 0, 60, 1, 0});
    // Counted from 1, so 5 is the track at index 4, the one under test.
    s.solo_track = 5;
    // The texts include their leading space and padding, and the comparison is exact, so a cell of
    // the wrong width fails too.
    const struct {
        int column;
        const char* text;
    } cases[] = {
        {col_number, " 5 "},
        {col_name, " Bass                 "},
        {col_instrument, " Fretless             "},
        {col_solo, " +"},
        {col_status, "        "},
        {col_mode, " Setup "},
        {col_port, " 3  "},
        {col_chan, " ---"},
        {col_pitch, " -12 "},
        {col_bank, " 300"},
        {col_patch, " ---"},
        {col_vol, " 127"},
        {col_pan, " 64 "},
        {col_events, " 1      "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cell_text(s, 4, c.column), c.text) << column_header(c.column);
    // The other ends: patch 1 is program 0 and must not look like none, pan 0 is -64, and bank 0
    // is none.
    t.play_status = 2, t.channel = 16, t.patch = 1, t.pan = 0, t.bank = 0;
    EXPECT_EQ(cell_text(s, 4, col_status), " Mute   ");
    EXPECT_EQ(cell_text(s, 4, col_chan), " 16 ");
    EXPECT_EQ(cell_text(s, 4, col_patch), " 0  ");
    EXPECT_EQ(cell_text(s, 4, col_pan), " -64");
    EXPECT_EQ(cell_text(s, 4, col_bank), " ---");
    EXPECT_EQ(cell_text(s, 3, col_solo), "  ");
    EXPECT_EQ(cell_text(s, 3, col_events), " 0      ") << "the end marker is not counted";
}

// One step of a column by delta, with the Ctrl key and the playing state it happens under. send is
// compared only when the step changes the value.
struct StepCase {
    int column, delta;
    bool ctrl, playing;
    TrkInfo before; // only the stepped field matters
    int after;      // the stepped field's stored value after the step
    StepSend send;
};

// Reads the field behind a column as an int, so that fields of different widths and the signed
// pitch compare alike. Columns without such a field give -1.
int field(const TrkInfo& t, int column) {
    switch (column) {
    case col_status:
        return t.play_status;
    case col_mode:
        return t.mode;
    case col_port:
        return t.port;
    case col_chan:
        return t.channel;
    case col_pitch:
        return t.pitch;
    case col_bank:
        return t.bank;
    case col_patch:
        return t.patch;
    case col_vol:
        return t.volume;
    case col_pan:
        return t.pan;
    default:
        return -1;
    }
}

// The inverse of field(): a track at its defaults with only this column's value set. The casts
// narrow to the width of the field, so v has to fit it, for instance -127 to 127 for pitch.
TrkInfo with(int column, int v) {
    TrkInfo t;
    switch (column) {
    case col_status:
        t.play_status = uint8_t(v);
        break;
    case col_mode:
        t.mode = uint8_t(v);
        break;
    case col_port:
        t.port = uint8_t(v);
        break;
    case col_chan:
        t.channel = uint8_t(v);
        break;
    case col_pitch:
        t.pitch = int8_t(v);
        break;
    case col_bank:
        t.bank = uint16_t(v);
        break;
    case col_patch:
        t.patch = uint8_t(v);
        break;
    case col_vol:
        t.volume = uint8_t(v);
        break;
    case col_pan:
        t.pan = uint8_t(v);
        break;
    default:
        break;
    }
    return t;
}

TEST(SheetCells, KeypadStepsStayInTheirRanges) {
    // Ctrl steps by 10 and stops at the end of the range: bank 16380 goes to 16384, pitch -120 to
    // -127, volume 5 to 0. Status never steps back to blank, and Play does not step to Mute while
    // playing. Mode goes round 0 to 2; from 3 a step up gives 0 and a step down 2. Patch still
    // steps during play.
    const StepCase cases[] = {
        {col_status, +1, false, false, with(col_status, 0), 1, StepSend::none},
        {col_status, -1, false, false, with(col_status, 0), 2, StepSend::none},
        {col_status, +1, false, false, with(col_status, 1), 2, StepSend::none},
        {col_status, -1, false, false, with(col_status, 2), 1, StepSend::none},
        {col_status, +1, false, true, with(col_status, 1), 1, StepSend::none},
        {col_mode, +1, false, false, with(col_mode, 2), 0, StepSend::none},
        {col_mode, -1, false, false, with(col_mode, 0), 2, StepSend::none},
        {col_mode, +1, false, false, with(col_mode, 3), 0, StepSend::none},
        {col_mode, -1, false, false, with(col_mode, 3), 2, StepSend::none},
        {col_port, +1, false, false, with(col_port, 1), 1, StepSend::none}, // 2 ports: top
        {col_port, -1, false, false, with(col_port, 0), 0, StepSend::none},
        {col_chan, +1, false, false, with(col_chan, 0), 1, StepSend::none},
        {col_chan, +1, false, false, with(col_chan, 16), 16, StepSend::none},
        {col_chan, -1, false, false, with(col_chan, 1), 0, StepSend::none},
        {col_pitch, +1, true, false, with(col_pitch, 120), 127, StepSend::none},
        {col_pitch, -1, true, false, with(col_pitch, -120), -127, StepSend::none},
        {col_bank, +1, true, false, with(col_bank, 16380), 16384, StepSend::bank_and_program},
        {col_patch, +1, false, false, with(col_patch, 0), 1, StepSend::program},
        {col_patch, +1, true, false, with(col_patch, 125), 128, StepSend::program},
        {col_patch, -1, false, true, with(col_patch, 1), 0, StepSend::program},
        {col_vol, -1, true, false, with(col_vol, 5), 0, StepSend::volume},
        {col_pan, +1, false, false, with(col_pan, 127), 128, StepSend::pan},
        {col_pan, -1, true, false, with(col_pan, 3), 0, StepSend::pan},
    };
    for (const StepCase& c : cases) {
        TrkInfo t = c.before;
        // The braces take playing before ctrl, the reverse of StepCase's order. The 2 is the
        // number of ports, which makes 1 the highest port.
        const StepResult r = step_cell(t, c.column, c.delta, {c.playing, c.ctrl, 2});
        EXPECT_EQ(field(t, c.column), c.after) << column_header(c.column) << " from "
                                               << field(c.before, c.column) << " by " << c.delta;
        // A step stopped at its limit, such as channel 16 plus one, must report no change.
        EXPECT_EQ(r.changed, c.after != field(c.before, c.column)) << column_header(c.column);
        if (r.changed) {
            EXPECT_EQ(int(r.send), int(c.send)) << column_header(c.column);
        }
    }
}

// The second argument says whether the song is playing. Enter takes blank to Play and then
// switches between Play and Mute; during play only the way from Mute to Play is open.
TEST(SheetCells, EnterTogglesStatusAndSoloNeedsPlay) {
    TrkInfo t;
    t.play_status = 0;
    toggle_status(t, false);
    EXPECT_EQ(t.play_status, 1);
    toggle_status(t, true);
    EXPECT_EQ(t.play_status, 1) << "a Play track stays Play while playing";
    toggle_status(t, false);
    EXPECT_EQ(t.play_status, 2);
    toggle_status(t, true);
    EXPECT_EQ(t.play_status, 1);

    Song s;
    s.trkinfo[2].play_status = 2;
    toggle_solo(s, 2);
    EXPECT_EQ(s.solo_track, 0) << "a muted track cannot become solo";
    s.trkinfo[2].play_status = 1;
    toggle_solo(s, 2);
    EXPECT_EQ(s.solo_track, 3);
    // Muted after it became solo: the Play rule applies to switching solo on, not to switching it
    // off.
    s.trkinfo[2].play_status = 2;
    toggle_solo(s, 2);
    EXPECT_EQ(s.solo_track, 0) << "solo goes off on the solo track whatever its status";
}

// Name and Instrument are sized by the character width: Name starts at 3 * 7 = 21, and 22 * 7 =
// 154 further on come 175 and then 329. The columns after them use measured text widths.
TEST(SheetGeometry, ColumnsFollowTheFontAndRowsTheLineHeight) {
    SheetMetrics m;
    m.char_width = 7;
    m.line_height = 15;
    // Six pixels a character against char_width's seven, so a column sized by the wrong measure
    // lands elsewhere.
    m.extent = [](const std::string& s) { return int(s.size()) * 6; };
    const SheetGeometry g = SheetGeometry::from(m);
    EXPECT_EQ(g.left[col_name], 21);
    EXPECT_EQ(g.left[col_instrument], 175);
    EXPECT_EQ(g.left[col_solo], 329);
    EXPECT_EQ(g.left[col_status], 329 + 30);
    EXPECT_EQ(g.left[col_patch], g.left[col_bank] + 30 + 4);
    EXPECT_EQ(g.left[col_events], g.left[col_pan] + 24 + 2);
    EXPECT_EQ(g.width, g.left[col_events] + 56);
    // A row is the line height plus one, 16 pixels. The first track row starts one row and 9
    // pixels down, at 25, and row 2 at 57.
    EXPECT_EQ(g.row_top(0), 16 + 8 + 1);
    EXPECT_EQ(g.row_top(2), 3 * 16 + 8 + 1);
    EXPECT_EQ(g.row_at(g.row_top(3) + 2), 3);
    // The height is 24 pixels above the rows plus ten rows of 16, which fits ten exactly.
    EXPECT_EQ(g.visible_rows(15 + 8 + 1 + 10 * 16), 10);
    // Capped at the song's 64 tracks however tall the window is, and below, never negative when
    // not even the header fits.
    EXPECT_EQ(g.visible_rows(10000), 64);
    EXPECT_EQ(g.visible_rows(5), 0);
    EXPECT_EQ(g.column_at(22 * 7), col_name);
    // Name reacts over 21 characters from 21, up to 168, though Instrument starts only at 175. The
    // point 169 falls between them and yields the number column.
    EXPECT_EQ(g.column_at(24 * 7 + 1), col_number) << "past Name's 21 characters";
    EXPECT_EQ(g.column_at(g.left[col_pan] + 1), col_pan);
    EXPECT_EQ(g.column_at(g.left[col_events] + 3), col_events);
}

} // namespace
} // namespace virella

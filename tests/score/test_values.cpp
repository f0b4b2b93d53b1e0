// Note values, class names, spelling and the staff a pitch goes to.
#include "track_builder.h"

#include <score/geometry.h>
#include <score/glyphs.h>
#include <score/messages.h>
#include <score/symbols.h>

#include <gtest/gtest.h>

namespace virella::score {
namespace {

using test::P;

TEST(DurationTable, TicksToNoteValues) {
    struct Case {
        uint32_t ticks;
        uint8_t type;
        bool dotted;
    };
    const Case cases[] = {
        {52, sixty_fourth, false}, {53, thirty_second, false}, {74, thirty_second, false},
        {75, thirty_second, true}, {104, thirty_second, true}, {105, sixteenth, false},
        {149, sixteenth, false},   {150, sixteenth, true},     {210, eighth, false},
        {299, eighth, false},      {300, eighth, true},        {419, eighth, true},
        {420, quarter, false},     {599, quarter, false},      {600, quarter, true},
        {840, half, false},        {1199, half, false},        {1200, half, true},
        {1680, whole, false},      {2399, whole, false},       {2400, whole, true},
        {70000, whole, true},      {1, sixty_fourth, false},
    };
    for (const Case& c : cases) {
        const NoteValue v = duration_value(c.ticks, P);
        EXPECT_EQ(v.type, c.type) << c.ticks;
        EXPECT_EQ(v.dotted, c.dotted) << c.ticks;
    }
}

TEST(DurationTable, ValueTicksAndTypes) {
    const uint32_t ticks[kValueTypes] = {30, 60, 120, 240, 480, 960, 1920};
    for (int t = 0; t < kValueTypes; ++t) {
        EXPECT_EQ(value_ticks(NoteValue{uint8_t(t), false}, P), ticks[t]);
        EXPECT_EQ(type_of_ticks(ticks[t], P), t);
    }
    EXPECT_EQ(value_ticks(NoteValue{quarter, true}, P), 720u);
    EXPECT_EQ(value_ticks(NoteValue{sixty_fourth, true}, P), 30u); // never dotted
    EXPECT_EQ(type_of_ticks(720, P), -1);
}

TEST(SymbolClasses, IdsAndNames) {
    const std::pair<ClassId, std::string_view> cases[] = {
        {ClassId::ScoreObject, "ScoreObject"},
        {ClassId::Note, "Note"},
        {ClassId::Rest, "Rest"},
        {ClassId::Staff, "Staff"},
        {ClassId::gStaff, "gStaff"},
        {ClassId::fStaff, "fStaff"},
        {ClassId::fClef, "fClef"},
        {ClassId::gClef, "gClef"},
        {ClassId::TimeSig, "TimeSig"},
        {ClassId::KeySig, "KeySig"},
        {ClassId::BarLine, "BarLine"},
        {ClassId::Tie, "Tie"},
        {ClassId::Stem, "Stem"},
        {ClassId::Beam, "Beam"},
    };
    uint16_t expected_id[] = {256, 257, 258, 259, 260, 261, 263, 264, 265, 266, 267, 268, 269, 270};
    size_t i = 0;
    for (const auto& [id, name] : cases) {
        EXPECT_EQ(uint16_t(id), expected_id[i++]);
        EXPECT_EQ(class_name(id), name);
    }
    EXPECT_EQ(class_name(ClassId(262)), "");
}

TEST(Staffs, PitchToStaffAndPosition) {
    struct Case {
        uint8_t pitch;
        StaffKind staff;
        int16_t position; // steps above the middle line
        int glyph_y;      // at p = 36
    };
    const Case cases[] = {
        {60, StaffKind::treble, -6, 18}, // middle C: a ledger line below the treble staff
        {59, StaffKind::bass, 5, -15},   // B just above the bass staff's top line
        {71, StaffKind::treble, 0, 0},   // B on the treble staff's middle line
        {77, StaffKind::treble, 4, -12}, // F on the top line
        {64, StaffKind::treble, -4, 12}, // E on the bottom line
        {50, StaffKind::bass, 0, 0},     // D on the bass staff's middle line
        {43, StaffKind::bass, -4, 12},   // G on the bottom line
        {57, StaffKind::bass, 4, -12},   // A on the top line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(staff_of_pitch(c.pitch), c.staff) << int(c.pitch);
        const Spelling s = spell(c.pitch, 1);
        EXPECT_EQ(staff_position(c.staff, s.diatonic), c.position) << int(c.pitch);
        EXPECT_EQ(glyph_y(36, c.staff, s.diatonic), c.glyph_y) << int(c.pitch);
        EXPECT_EQ(position_glyph_y(36, c.staff, c.position), c.glyph_y) << int(c.pitch);
    }
}

TEST(Geometry, LinesAndLedgers) {
    const int p = 36;
    const int lines[] = {6, 12, 18, 24, 30};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(staff_line_y(p, i), lines[i]);
    // Centres of the line positions fall on the lines.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(position_centre_y(p, StaffKind::treble, 4 - 2 * i), lines[i]);
    EXPECT_EQ(ledger_lines(5), 0);
    EXPECT_EQ(ledger_lines(-6), 1);
    EXPECT_EQ(ledger_lines(7), 1);
    EXPECT_EQ(ledger_lines(-8), 2);
    EXPECT_TRUE(on_line(-6));
    EXPECT_FALSE(on_line(5));
}

TEST(Spelling, KeysTwoEightAndFourteen) {
    struct Case {
        uint8_t key; // key table 1..15
        uint8_t pitch;
        int16_t diatonic;
        bool shown;
        Accidental accidental;
    };
    const Case cases[] = {
        {2, 66, 39, false, sharp},  // G major: F sharp is in the signature
        {2, 65, 39, true, natural}, // F natural shows its natural
        {2, 61, 36, true, sharp},   // C sharp shows its sharp
        {8, 60, 35, false, sharp},  // C# major: C is written B sharp, an octave's step lower
        {8, 65, 38, false, sharp},  // F is E sharp
        {8, 71, 42, true, natural}, // B natural
        {8, 61, 36, false, sharp},  // C sharp in the signature
        {14, 71, 43, false, flat},  // Gb major: B is C flat, one step up
        {14, 70, 42, false, flat},  // B flat
        {14, 64, 38, true, natural},
        {14, 60, 36, true, natural}, // C natural against the signature's C flat
        {15, 60, 36, true, natural}, // and in Cb major
        {15, 64, 39, false, flat},   // E is F flat
        {1, 61, 36, true, sharp},
    };
    for (const Case& c : cases) {
        const Spelling s = spell(c.pitch, c.key);
        EXPECT_EQ(s.diatonic, c.diatonic) << int(c.key) << " " << int(c.pitch);
        EXPECT_EQ(s.shown, c.shown) << int(c.key) << " " << int(c.pitch);
        EXPECT_EQ(s.accidental, c.accidental) << int(c.key) << " " << int(c.pitch);
    }
}

TEST(Spelling, KeySignatures) {
    const Staff g = make_staff(StaffKind::treble, 1, 4, 4); // song key 1: G major
    EXPECT_EQ(g.key.key, 2);
    EXPECT_EQ(g.key.count, 1);
    EXPECT_EQ(g.key.kind, sharp);
    EXPECT_EQ(g.key.offset12[0], -4); // F on the top line: the treble clef's offset
    const Staff f = make_staff(StaffKind::bass, 14, 3, 4); // Cb major
    EXPECT_EQ(f.key.count, 7);
    EXPECT_EQ(f.key.kind, flat);
    const int8_t flats[7] = {2, -1, 3, 0, 4, 1, 5};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(f.key.offset12[size_t(i)], flats[i]);
    EXPECT_EQ(f.key.width(10), 71);
    EXPECT_EQ(f.clef.glyph, glyph::f_clef);
    EXPECT_EQ(f.id, ClassId::fStaff);
    EXPECT_EQ(f.time.numerator, 3);
    EXPECT_EQ(make_staff(StaffKind::treble, 0, 4, 4).key.count, 0);
}

TEST(Messages, Texts) {
    EXPECT_EQ(line_error_text(LineError::too_many_slots),
              "Cannot display the measure at this resolution. Select a larger resolution or set "
              "the meter to fewer beats.");
    EXPECT_EQ(line_error_text(LineError::zero_resolution),
              "Exp: resolution FILE: staff, LINE: 369");
    EXPECT_EQ(line_error_text(LineError::unknown_rest_type), "Exp: type FILE: rest, LINE: 64");
    EXPECT_EQ(line_error_text(LineError::none), "");
}

TEST(Glyphs, Codes) {
    EXPECT_EQ(glyph::head(whole), 34);
    EXPECT_EQ(glyph::head(half), 42);
    EXPECT_EQ(glyph::head(sixty_fourth), 41);
    EXPECT_EQ(glyph::accidental(flat), 69);
    EXPECT_EQ(glyph::rest[whole], 44);
    EXPECT_EQ(glyph::rest[sixty_fourth], 66);
    Stem up;
    up.type = eighth;
    EXPECT_EQ(up.flag_glyph(), 37);
    up.type = sixty_fourth;
    up.down = true;
    EXPECT_EQ(up.flag_glyph(), 63);
    up.beamed = true;
    EXPECT_EQ(up.flag_glyph(), 0);
    up.type = quarter;
    up.beamed = false;
    EXPECT_EQ(up.flag_glyph(), 0);
}

} // namespace
} // namespace virella::score

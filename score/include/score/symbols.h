// The symbols of one line of score: plain records, one type per symbol class, each keeping its
// class id and name. Nothing here holds pixels: vertical places are staff positions (diatonic
// steps above the staff's middle line, negative below) and horizontal places are slots of the
// line's metric grid; the staff window turns both into pixels (see geometry.h).
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace virella::score {

enum class ClassId : uint16_t {
    ScoreObject = 256,
    Note = 257,
    Rest = 258,
    Staff = 259,
    gStaff = 260,
    fStaff = 261,
    fClef = 263,
    gClef = 264,
    TimeSig = 265,
    KeySig = 266,
    BarLine = 267,
    Tie = 268,
    Stem = 269,
    Beam = 270,
};
// "Note", "gStaff", ...; empty for an id that is not a symbol class.
std::string_view class_name(ClassId id);

// Note value types: 0 sixty-fourth, 1 thirty-second, 2 sixteenth, 3 eighth, 4 quarter, 5 half,
// 6 whole.
enum ValueType : uint8_t {
    sixty_fourth = 0,
    thirty_second = 1,
    sixteenth = 2,
    eighth = 3,
    quarter = 4,
    half = 5,
    whole = 6,
};
inline constexpr int kValueTypes = 7;

struct NoteValue {
    uint8_t type = quarter;
    bool dotted = false; // never on a sixty-fourth
    bool operator==(const NoteValue&) const = default;
};

// Ticks of a value at ppq ticks per quarter note (type 0 = ppq / 16 ... type 6 = 4 ppq); a
// dotted value lasts 1.5 times as long.
uint32_t value_ticks(NoteValue v, uint32_t ppq);
// The note value that shows a duration (the duration table); 65536 ticks or more is a dotted
// whole.
NoteValue duration_value(uint32_t ticks, uint32_t ppq);
// The value type whose undotted length is exactly the given ticks; -1 when none.
int type_of_ticks(uint32_t ticks, uint32_t ppq);

// An accidental kind as the key tables hold it; the glyph is glyph::natural + kind.
enum Accidental : uint8_t { natural = 0, sharp = 1, flat = 2 };

// How a pitch is written in a key: its diatonic number s = 7 * (pitch / 12) + step (step 1 = C
// .. 7 = B, 0 = B below, 8 = C above) and the accidental the key shows, if any.
struct Spelling {
    int16_t diatonic = 0;
    bool shown = false;
    Accidental accidental = natural;
};

enum class StaffKind : uint8_t { treble, bass };

// A notehead (with its accidental, dot and ledger lines) of one piece of a note: a note that
// does not fit the metric grid is written as several tied pieces.
struct Note {
    static constexpr ClassId id = ClassId::Note;
    uint32_t event = 0;    // index of the note-on in the track's events
    uint32_t on_tick = 0;  // the note-on's tick
    uint32_t duration = 0; // note-on to note-off, ticks
    uint8_t pitch = 0;
    uint8_t channel = 0; // 0..15
    uint16_t slot = 0;
    NoteValue value;
    Spelling spelling;
    int16_t position = 0; // staff position of the head: diatonic steps above the middle line
    bool stem_down = false;
    bool second = false;   // head moved right by one head width (a second above its neighbour)
    bool shifted = false;  // head moved left by one head width to make room for a second stem
    bool tie_in = false;   // tied from the previous piece (or from before the line)
    bool tie_out = false;  // tied to the next piece (or past the line's end)
    bool selected = false; // drawn red; the staff window sets it
    // Horizontal offset of the head from its slot in head widths: -1, 0 or +1.
    int head_offset() const { return (second ? 1 : 0) - (shifted ? 1 : 0); }
};

struct Rest {
    static constexpr ClassId id = ClassId::Rest;
    uint16_t half_slot = 0; // rests lie on a grid of half slots: slot = half_slot / 2
    uint8_t type = quarter;
};

// A stem of the notes of one value in a slot, from the head farthest from its free end to three
// and a half staff spaces (7 steps) past the outermost head (or to its beam's line).
struct Stem {
    static constexpr ClassId id = ClassId::Stem;
    uint16_t slot = 0;
    // x = the slot's head x + heads * head width + pixels (left edge: 0, 0; right edge: 1, -1).
    int8_t heads = 0;
    int8_t pixels = 0;
    int16_t top = 0;    // staff position of the upper end (head centre or free end)
    int16_t bottom = 0; // staff position of the lower end
    bool down = false;
    uint8_t type = quarter; // value of its notes
    bool dotted = false;
    bool beamed = false;
    bool slot_has_seconds = false;
    int16_t free_end() const { return down ? bottom : top; }
    // The flag glyph an unbeamed eighth or shorter draws at its free end; 0 for none.
    uint8_t flag_glyph() const;
};

// One to four beams between two stems of a beat.
struct Beam {
    static constexpr ClassId id = ClassId::Beam;
    uint16_t slot = 0; // slot of the first stem
    uint32_t from = 0; // index of the first stem in Staff::stems
    uint32_t to = 0;   // index of the partner stem
    int16_t line = 0;  // staff position of the beam's outer line
    bool down = false; // beams of down stems: further lines lie above this one
    uint8_t start_type = eighth;
    uint8_t end_type = eighth;
    bool partial_start = false; // may draw partial beams at its start
    bool partial_end = false;   // may draw partial beams at its end
    // Lines both ends share: 1 for eighths .. 4 for sixty-fourths.
    int full_lines() const;
};

// Two arcs between two pieces of a note, above the notes when the first one's stem points down.
struct Tie {
    static constexpr ClassId id = ClassId::Tie;
    static constexpr uint32_t kLineEdge = UINT32_MAX;
    uint32_t from = kLineEdge; // index in Staff::notes; kLineEdge: from the line's start
    uint32_t to = kLineEdge;   // index in Staff::notes; kLineEdge: towards the line's end
    bool above = false;
};

// A bar line at the end of a measure that another measure of the line follows.
struct BarLine {
    static constexpr ClassId id = ClassId::BarLine;
    uint16_t slot = 0;    // first slot of the next measure
    uint32_t measure = 0; // the measure it closes (1-based)
    uint32_t number = 0;  // the number drawn below it, 0 = none (the treble staff)
};

struct Clef {
    ClassId id = ClassId::gClef;
    uint8_t glyph = 71;
};

struct KeySig {
    static constexpr ClassId id = ClassId::KeySig;
    uint8_t key = 1;         // key table 1..15 (song key 0..14 plus one)
    uint8_t count = 0;       // accidentals drawn, 0..7
    Accidental kind = sharp; // sharp for keys 2..8, flat for 9..15
    // Glyph origin of accidental k (0-based, drawn k glyph widths right of the signature's x):
    // staff y + p * offset12[k] / 12, the key's pattern less the clef's offset (4 treble, 2 bass).
    std::array<int8_t, 7> offset12{};
    // Pixels across: count glyph widths and one.
    int width(int glyph_width) const { return count * glyph_width + 1; }
};

struct TimeSig {
    static constexpr ClassId id = ClassId::TimeSig;
    uint16_t numerator = 4;
    uint16_t denominator = 4;
};

// One staff of a line: its clef, key and time, the metric grid and the symbols. Notes are kept
// in slot order and, within a slot, in ascending pitch; stems in slot order and ascending value
// type; the other symbols in slot order as they were made.
struct Staff {
    ClassId id = ClassId::gStaff;
    StaffKind kind = StaffKind::treble;
    uint8_t middle_pitch = 71; // stems of higher pitches point down; 50 on the bass staff
    bool enabled = true;
    bool limit_to_resolution = false;
    uint32_t start_tick = 0;
    uint32_t resolution = 0; // ticks per slot
    uint16_t slots = 0;      // at most kMaxSlots
    uint16_t slots_per_measure = 0;
    uint32_t first_measure = 1;
    Clef clef;
    KeySig key;
    TimeSig time;
    std::vector<uint8_t> grid; // per slot, the longest value type that may start there
    std::vector<Note> notes;
    std::vector<Tie> ties;
    std::vector<Stem> stems;
    std::vector<Rest> rests;
    std::vector<BarLine> bar_lines;
    std::vector<Beam> beams;
};

inline constexpr int kMaxSlots = 128;

} // namespace virella::score

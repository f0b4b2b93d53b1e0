// The page of the staff window as a geometry record: where every glyph, line, beam, tie and
// number of up to five systems of a treble and a bass staff goes, in pixels, computed from the
// score model's lines. No Qt: the window paints the record, the printer paints it on paper,
// and the tests read it.
#pragma once
// Qt defines `slots` as a keyword macro; the model has a field of that name.
#pragma push_macro("slots")
#undef slots
#include <score/geometry.h>
#include <score/glyphs.h>
#include <score/score_model.h>
#pragma pop_macro("slots")

#include <cstdint>
#include <vector>

namespace virella::staff {

// The sizes of the music font the page is drawn with, in pixels.
struct MusicMetrics {
    int unit = 36;            // u: the font's height, the staff unit p
    int head_width = 10;      // w: the filled notehead
    int clef_width = 26;      // the widest clef and its margin
    int accidental_width = 8; // a key signature's sharp or flat
    int rest_width = 10;      // the widest rest glyph
    int caption = 0;          // c: pixels above the first system (the status strip)
    int number_height = 10;   // the small text font of the measure numbers
};

struct LayoutOptions {
    uint32_t resolution = 0; // ticks per slot, 0 automatic
    uint8_t channel = 0;     // 0 every channel, else 1..16
    bool beaming = true;
    bool limit_to_resolution = false;
    int systems = 4; // treble/bass pairs: staffs / 2
    int width = 800; // pixels across
};

enum class Colour : uint8_t { black, red };

// A glyph of the music font by its original code, with its origin (the top of its cell; the
// centre of a notehead lies p / 2 below it).
struct Glyph {
    int x = 0, y = 0;
    uint8_t code = 0;
    Colour colour = Colour::black;
};
// Pens: staff and ledger lines, stems and bar lines are one pixel; beams p / 16.
enum class Pen : uint8_t { thin, beam };
struct Segment {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Pen pen = Pen::thin;
    Colour colour = Colour::black;
};
// Two concentric arcs from x1 to x2 whose ends lie at y, bowing `depth` pixels up or down.
struct TieArc {
    int x1 = 0, x2 = 0, y = 0, depth = 0;
    bool above = false;
};
// A number in text: measure numbers in the small font, time signatures in the music font's
// size (two staff spaces high, centred on `y`).
struct Number {
    int x = 0, y = 0;
    uint32_t value = 0;
    bool time_signature = false;
};
// Where a notehead is, for hits and for the status strip.
struct NoteBox {
    int left = 0, top = 0, right = 0, bottom = 0; // inclusive
    int system = 0;
    score::StaffKind kind = score::StaffKind::treble;
    uint32_t event = 0; // the note-on's index in the track
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

struct SystemGeometry {
    int treble_y = 0, bass_y = 0; // the staffs' y (the top of their cells)
    int left = 1, right = 0;      // the system bar lines
    int first_slot_x = 0;
    int slot_width = 0;
    score::Line line; // the model the system shows
};

struct PageGeometry {
    MusicMetrics metrics;
    std::vector<SystemGeometry> systems;
    std::vector<Glyph> glyphs;
    std::vector<Segment> segments;
    std::vector<TieArc> ties;
    std::vector<Number> numbers;
    std::vector<NoteBox> notes;
    uint32_t start_tick = 0;
    uint32_t end_tick = 0; // the tick just after the last system
    score::LineError error = score::LineError::none;
    size_t items() const { return glyphs.size() + segments.size() + ties.size() + numbers.size(); }
};

// The y of system j's staffs: treble at (4j + 1) u + c, bass at (4j + 2) u + c + u / 3.
int treble_y(const MusicMetrics& m, int system);
int bass_y(const MusicMetrics& m, int system);
// Half a slot: a notehead and its margin.
int slot_half_width(const MusicMetrics& m);
// x of the first slot: past the clef, the key signature and the time signature.
int first_slot_x(const MusicMetrics& m, const score::KeySig& key);

// Lays out the page whose first system starts at measure first_bar (1-based). Each system holds
// the whole measures of one meter that fit across; the next starts at the measure after. A
// system whose measures need too many slots stops the page with its error.
PageGeometry layout_page(const score::TrackSource& src, uint32_t first_bar,
                         const LayoutOptions& options, const MusicMetrics& metrics);

// The pitch and tick under a point of a system's staff (white keys only, as the clef gives).
struct PointedNote {
    bool inside = false;
    int system = -1;
    score::StaffKind kind = score::StaffKind::treble;
    uint8_t pitch = 0;
    uint32_t tick = 0;
};
PointedNote note_at(const PageGeometry& page, int x, int y, bool snap);

} // namespace virella::staff

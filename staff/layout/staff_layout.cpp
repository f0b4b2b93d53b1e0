// The page's geometry: systems of whole measures across the width, each staff's clef, key and
// time, and every symbol of the score model turned into pixels.
#include "staff_layout.h"

#include <score/geometry.h>
#include <score/glyphs.h>

#include <algorithm>

namespace virella::staff {

using score::StaffKind;

// Turns the score model into a page of pixel records, and maps a point on that page back to a
// pitch and a tick. layout_page works out how many slots fit across, builds a line of whole
// measures for each system, and runs a StaffPlacer over its treble and then its bass staff. The
// placer appends glyphs, segments, ties, numbers and note boxes to the one shared page. note_at
// reads the systems and metrics stored in that page, so it inverts the same geometry that was laid
// out.
int treble_y(const MusicMetrics& m, int j) {
    return (4 * j + 1) * m.unit + m.caption;
}
// With unit 36 and no caption, system 0 has its treble at 36 and its bass at 84, and system 1
// starts at 180.
int bass_y(const MusicMetrics& m, int j) {
    return (4 * j + 2) * m.unit + m.caption + m.unit / 3;
}
int slot_half_width(const MusicMetrics& m) {
    return m.head_width;
}
// The leading 1 matches the default left edge of a system. place_clef_key_time uses the two clef
// widths for the clef and for the time signature, so change both functions together.
int first_slot_x(const MusicMetrics& m, const score::KeySig& key) {
    return 1 + 2 * m.clef_width + key.width(m.accidental_width);
}

namespace {

// Bars count from 1; bar 0 would wrap in the unsigned subtraction. Without a meter map every bar
// is 4/4: at 120 ticks per quarter, bar 3 starts at 2 * 4 * 120 = 960.
uint32_t bar_start_tick(const score::TrackSource& src, uint32_t bar) {
    if (!src.meters) return (bar - 1) * 4 * uint32_t(src.ppq);
    return bar_start(*src.meters, src.ppq, bar);
}

// Rounds down where plain division rounds towards zero: floor_div(-1, 7) is -((1 + 6) / 7) = -1.
// The divisor must be positive.
int floor_div(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Places the symbols of one staff of a system.
class StaffPlacer {
  public:
    // Keeps references, so the page, system and staff must outlive the placer. It must not add to
    // page.systems, since that could move the system it is reading.
    StaffPlacer(PageGeometry& page, const SystemGeometry& sys, const score::Staff& staff,
                int system, int y)
        : page_(page), m_(page.metrics), sys_(sys), staff_(staff), system_(system), y_(y),
          p_(m_.unit), w_(m_.head_width), h_(slot_half_width(m_)) {}

    void place() {
        place_staff_lines();
        place_clef_key_time();
        for (const score::Note& n : staff_.notes) place_note(n);
        for (const score::Stem& s : staff_.stems) place_stem(s);
        for (const score::Beam& b : staff_.beams) place_beam(b);
        for (const score::Tie& t : staff_.ties) place_tie(t);
        for (const score::Rest& r : staff_.rests) place_rest(r);
        for (const score::BarLine& b : staff_.bar_lines) place_bar_line(b);
    }

  private:
    int slot_x(int slot) const { return sys_.first_slot_x + sys_.slot_width * slot; }
    // The left edge of a slot's unmoved notehead: centred in its slot.
    int head_x(int slot) const { return slot_x(slot) + h_ - w_ / 2; }
    int note_x(const score::Note& n) const { return head_x(n.slot) + n.head_offset() * w_; }
    int glyph_y(int position) const {
        return y_ + score::position_glyph_y(p_, staff_.kind, position);
    }
    int centre_y(int position) const { return glyph_y(position) + p_ / 2; }
    int stem_x(const score::Stem& s) const { return head_x(s.slot) + s.heads * w_ + s.pixels; }

    void place_staff_lines() {
        for (int i = 0; i < 5; ++i) {
            const int ly = y_ + score::staff_line_y(p_, i);
            page_.segments.push_back({sys_.left, ly, sys_.right, ly});
        }
    }

    void place_clef_key_time() {
        page_.glyphs.push_back({sys_.left + 2, y_, staff_.clef.glyph});
        const score::KeySig& key = staff_.key;
        const uint8_t code = score::glyph::accidental(key.kind);
        const int kx = sys_.left + m_.clef_width;
        // offset12 is in twelfths of the unit. Multiplying first keeps the fraction: 5 at unit 36
        // gives 180 / 12 = 15 pixels.
        for (int k = 0; k < key.count; ++k)
            page_.glyphs.push_back(
                {kx + k * m_.accidental_width, y_ + p_ * key.offset12[size_t(k)] / 12, code});
        // Numerator and denominator, each centred in its two staff spaces.
        const int tx = kx + key.width(m_.accidental_width) + m_.clef_width / 2;
        page_.numbers.push_back({tx, y_ + p_ / 3, staff_.time.numerator, true});
        page_.numbers.push_back({tx, y_ + 2 * p_ / 3, staff_.time.denominator, true});
    }

    void place_note(const score::Note& n) {
        const int x = note_x(n);
        const int gy = glyph_y(n.position);
        const int cy = gy + p_ / 2;
        const Colour colour = n.selected ? Colour::red : Colour::black;
        page_.glyphs.push_back({x, gy, score::glyph::head(n.value.type), colour});
        if (n.spelling.shown) {
            // When second is set the accidental moves one more head width left, clearing the space
            // beside this head.
            const int ax = x - (n.second ? w_ : 0) - m_.accidental_width - 1;
            page_.glyphs.push_back(
                {ax, gy, score::glyph::accidental(n.spelling.accidental), colour});
        }
        if (n.value.dotted) {
            // A dot on a staff line would be hard to see, so it rises half a staff space, 3 pixels
            // at unit 36.
            const int raise = score::on_line(n.position) ? p_ / 12 : 0;
            page_.glyphs.push_back({x + w_ + w_ / 4, gy - raise, score::glyph::dot, colour});
        }
        const int lines = score::ledger_lines(n.position);
        for (int k = 0; k < lines; ++k) {
            // Positions count half spaces from the middle line, positive upwards. The outer staff
            // lines are at 4 and -4, so ledger lines start at 6: two of them above the staff lie
            // at 6 and 8.
            const int pos = (n.position > 0 ? 1 : -1) * (6 + 2 * k);
            const int ly = centre_y(pos);
            page_.segments.push_back({x - w_ / 4, ly, x + w_ - 1 + w_ / 4, ly});
        }
        page_.notes.push_back(
            {x, cy - p_ / 12, x + w_ - 1, cy + p_ / 12, system_, staff_.kind, n.event});
    }

    void place_stem(const score::Stem& s) {
        const int x = stem_x(s);
        page_.segments.push_back({x, centre_y(s.top), x, centre_y(s.bottom)});
        const uint8_t flag = s.beamed ? 0 : s.flag_glyph();
        // Flag outlines meet the stem at the middle of their cell, so the origin goes half a unit
        // above the free end.
        if (flag != 0) page_.glyphs.push_back({x, centre_y(s.free_end()) - p_ / 2, flag});
    }

    void place_beam(const score::Beam& b) {
        // The beam refers to stems by index in this staff; an index out of range drops the whole
        // beam.
        if (b.from >= staff_.stems.size() || b.to >= staff_.stems.size()) return;
        const int x1 = stem_x(staff_.stems[b.from]) + 1;
        const int x2 = stem_x(staff_.stems[b.to]) - 1;
        const int y = centre_y(b.line);
        const int gap = p_ / 9;
        // Extra beam lines stack from the outer line back towards the noteheads: upwards when the
        // stems point down, downwards otherwise.
        const int towards_heads = b.down ? -1 : 1;
        const int full = b.full_lines();
        for (int i = 0; i < full; ++i) {
            const int ly = y + towards_heads * i * gap;
            page_.segments.push_back({x1, ly, x2, ly, Pen::beam});
        }
        // Smaller types are shorter values, and each step down adds a line: type 3 has one, type 2
        // has two.
        auto lines_of = [](int type) { return type <= score::eighth ? 4 - type : 0; };
        const int partial = std::max(w_ - 2, 1);
        // Only the shorter end gets stubs, for the lines beyond the full ones. With one full line
        // and a start type of 2, the loop runs once, for i = 1.
        if (b.start_type < b.end_type && b.partial_start)
            for (int i = full; i < lines_of(b.start_type); ++i) {
                const int ly = y + towards_heads * i * gap;
                page_.segments.push_back({x1, ly, x1 + partial, ly, Pen::beam});
            }
        if (b.end_type < b.start_type && b.partial_end)
            for (int i = full; i < lines_of(b.end_type); ++i) {
                const int ly = y + towards_heads * i * gap;
                page_.segments.push_back({x2 - partial, ly, x2, ly, Pen::beam});
            }
    }

    void place_tie(const score::Tie& t) {
        // An end that is off this line, or whose index is out of range, counts as the line's edge.
        // With both ends there is no note to take the height from, so nothing is drawn.
        const bool from_edge = t.from == score::Tie::kLineEdge || t.from >= staff_.notes.size();
        const bool to_edge = t.to == score::Tie::kLineEdge || t.to >= staff_.notes.size();
        if (from_edge && to_edge) return;
        const score::Note& anchor = staff_.notes[from_edge ? t.to : t.from];
        const int x1 = from_edge ? sys_.first_slot_x - h_ / 2 : note_x(anchor) + w_;
        const int x2 = to_edge ? sys_.right - 2 : note_x(staff_.notes[t.to]) - 1;
        const int off = p_ / 12 + p_ / 12; // half a head, and the tie's distance from it
        const int y = centre_y(anchor.position) + (t.above ? -off : off);
        // Close notes could give an end left of the start; the arc is kept at least 2 pixels wide.
        page_.ties.push_back({x1, std::max(x2, x1 + 2), y, p_ / 6, t.above});
    }

    void place_rest(const score::Rest& r) {
        if (r.type >= score::kValueTypes) return;
        // Rests are placed in half slots, so one can be centred between two slots. half_slot 0
        // centres it in slot 0.
        const int x = sys_.first_slot_x + r.half_slot * h_ + h_ - m_.rest_width / 2;
        page_.glyphs.push_back({x, y_, score::glyph::rest[r.type]});
    }

    void place_bar_line(const score::BarLine& b) {
        const int x = slot_x(b.slot);
        page_.segments.push_back({x, y_ + p_ / 6, x, y_ + p_ / 6 + p_ - p_ / 3});
        if (b.number != 0) page_.numbers.push_back({x, y_ + 5 * p_ / 6 + 2, b.number, false});
    }

    PageGeometry& page_;
    const MusicMetrics& m_;
    const SystemGeometry& sys_;
    const score::Staff& staff_;
    int system_;
    int y_;
    int p_, w_, h_;
};

} // namespace

PageGeometry layout_page(const score::TrackSource& src, uint32_t first_bar,
                         const LayoutOptions& opt, const MusicMetrics& m) {
    PageGeometry page;
    page.metrics = m;
    uint32_t bar = std::max<uint32_t>(first_bar, 1);
    page.start_tick = page.end_tick = bar_start_tick(src, bar);
    const score::Staff probe = score::make_staff(StaffKind::treble, src.key, 4, 4);
    const int fx = first_slot_x(m, probe.key);
    const int sw = 2 * slot_half_width(m);
    // The 2 pixels leave room for the right bar line. With fx 53, width 800 and slots of 20, 745 /
    // 20 gives 37 slots. A page too narrow for any still asks for one.
    const uint32_t max_slots = uint32_t(std::max(1, (opt.width - fx - 2) / sw));
    score::LineOptions lo;
    lo.channel = opt.channel;
    lo.beaming = opt.beaming;
    lo.limit_to_resolution = opt.limit_to_resolution;
    for (int j = 0; j < opt.systems; ++j) {
        const uint32_t start = bar_start_tick(src, bar);
        // The automatic resolution is chosen afresh at each system's start, so ticks per slot can
        // differ between systems.
        lo.resolution =
            opt.resolution != 0 ? opt.resolution : score::automatic_resolution(src, start);
        const uint16_t measures = score::measures_that_fit(src, bar, lo.resolution, max_slots);
        SystemGeometry sys;
        sys.line = score::build_line(src, bar, measures, lo);
        sys.treble_y = treble_y(m, j);
        sys.bass_y = bass_y(m, j);
        sys.first_slot_x = fx;
        sys.slot_width = sw;
        sys.right = fx + sw * sys.line.slots;
        // The failing system is not added; the systems before it stay on the page, and end_tick
        // stays at the end of the last one.
        if (sys.line.error != score::LineError::none) {
            page.error = sys.line.error;
            break;
        }
        page.systems.push_back(std::move(sys));
        // This reference holds only until the next push_back, so it is taken afresh for each
        // system.
        const SystemGeometry& s = page.systems.back();
        StaffPlacer(page, s, s.line.treble, j, s.treble_y).place();
        StaffPlacer(page, s, s.line.bass, j, s.bass_y).place();
        // Runs from the treble's top line to the bass's bottom line: 4/3 + 5/6 - 1/6 is exactly 2
        // units. At unit 36 system 0 spans 42 to 114.
        const int top = s.treble_y + m.unit / 6;
        for (int x : {s.left, s.right}) page.segments.push_back({x, top, x, top + 2 * m.unit});
        page.end_tick = s.line.end_tick;
        bar += s.line.measures;
    }
    return page;
}

namespace {

// Counts white keys and clamps to the MIDI range. For 42, s is 41, octave 5 and remainder 6,
// giving 60 + 11 = 71.
uint8_t white_key_pitch(int diatonic) {
    static constexpr int semitones[7] = {0, 2, 4, 5, 7, 9, 11};
    const int s = diatonic - 1; // 0 = C of octave 0
    const int octave = floor_div(s, 7);
    const int pitch = 12 * octave + semitones[s - 7 * octave];
    return uint8_t(std::clamp(pitch, 0, 127));
}

} // namespace

PointedNote note_at(const PageGeometry& page, int x, int y, bool snap) {
    PointedNote out;
    const MusicMetrics& m = page.metrics;
    const int u = m.unit;
    for (size_t j = 0; j < page.systems.size(); ++j) {
        const SystemGeometry& s = page.systems[j];
        const int top = s.treble_y - u / 2;
        const int bottom = s.bass_y + u + u / 2;
        if (y < top || y >= bottom) continue;
        if (x < s.first_slot_x - slot_half_width(m) || x > s.right) continue;
        // The border between the staffs is halfway from the treble's bottom line to the bass's top
        // line: (66 + 90) / 2 = 78 for system 0 at unit 36.
        const int split = (s.treble_y + 5 * u / 6 + s.bass_y + u / 6) / 2;
        out.kind = y < split ? StaffKind::treble : StaffKind::bass;
        const int staff_y = out.kind == StaffKind::treble ? s.treble_y : s.bass_y;
        const int step = std::max(u / 12, 1);
        // Adding half a step rounds to the nearest position. At unit 36 the step is 3, so with the
        // treble at 36, y = 50 gives (54 - 50 + 1) / 3 = 1, pitch 72.
        const int position = floor_div(staff_y + u / 2 - y + step / 2, step);
        out.pitch = white_key_pitch(position + (out.kind == StaffKind::treble ? 42 : 30));
        const int rel = std::max(x - s.first_slot_x, 0);
        const uint32_t res = s.line.resolution;
        if (snap) {
            // A point on the right bar line divides to one slot too many, so it is held to the
            // last slot.
            const int slot = std::min(rel / s.slot_width, std::max(int(s.line.slots) - 1, 0));
            out.tick = s.line.start_tick + uint32_t(slot) * res;
        } else {
            // The product is taken in 64 bits so it cannot overflow. With 120 ticks per slot of 20
            // pixels, 30 pixels in gives 180; snapping would give 120.
            out.tick = s.line.start_tick +
                       uint32_t(uint64_t(res) * uint64_t(rel) / uint64_t(s.slot_width));
        }
        out.system = int(j);
        out.inside = true;
        return out;
    }
    return out;
}

} // namespace virella::staff

// The staff page's geometry from the score model: the systems' places, heads on their lines,
// stems, beams, measures per system, the pitch and tick under the pointer, and paging.
#include "staff_layout.h"

#include <model/metermap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace virella::staff {
namespace {

using score::StaffKind;

constexpr uint16_t P = 480;

MusicMetrics metrics() {
    MusicMetrics m;
    m.unit = 36;
    m.head_width = 10;
    m.clef_width = 26;
    m.accidental_width = 8;
    m.rest_width = 10;
    m.caption = 20;
    return m;
}

struct Note {
    uint32_t on, length;
    uint8_t pitch;
};

std::vector<Event> track_of(const std::vector<Note>& notes, uint32_t end) {
    std::vector<Event> ev;
    for (const Note& n : notes) {
        ev.push_back(Event{0x90, n.on, n.pitch, 100, 0});
        ev.push_back(Event{0x90, n.on + n.length, n.pitch, 0, 0});
    }
    std::stable_sort(ev.begin(), ev.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    ev.push_back(Event{DATA_END, end, 0, 0, 0});
    return ev;
}

score::TrackSource source(const std::vector<Event>& ev, const MeterMap* meters = nullptr) {
    score::TrackSource s;
    s.events = ev;
    s.meters = meters;
    s.ppq = P;
    return s;
}

LayoutOptions options(uint32_t resolution = P / 2, int width = 1000) {
    LayoutOptions o;
    o.resolution = resolution;
    o.width = width;
    return o;
}

const NoteBox& only_note(const PageGeometry& page) {
    EXPECT_EQ(page.notes.size(), 1u);
    return page.notes.front();
}
int centre(const NoteBox& b) {
    return (b.top + b.bottom) / 2;
}
bool has_horizontal(const PageGeometry& page, int y, int x_inside) {
    return std::any_of(page.segments.begin(), page.segments.end(), [&](const Segment& s) {
        return s.y1 == y && s.y2 == y && s.x1 <= x_inside && s.x2 >= x_inside;
    });
}

TEST(StaffLayout, SystemsStandAtTheirRowsWithFiveLinesEach) {
    const std::vector<Event> ev = track_of({}, 64 * P);
    const PageGeometry page = layout_page(source(ev), 1, options(), metrics());
    ASSERT_EQ(page.systems.size(), 4u);
    for (int j = 0; j < 4; ++j) {
        const SystemGeometry& s = page.systems[size_t(j)];
        EXPECT_EQ(s.treble_y, (4 * j + 1) * 36 + 20) << j;
        EXPECT_EQ(s.bass_y, (4 * j + 2) * 36 + 20 + 12) << j;
        for (int line = 1; line <= 5; ++line) {
            EXPECT_TRUE(has_horizontal(page, s.treble_y + 6 * line, s.first_slot_x)) << j << line;
            EXPECT_TRUE(has_horizontal(page, s.bass_y + 6 * line, s.first_slot_x)) << j << line;
        }
        // The system bar lines join the top line of the treble staff over 2u to the bass.
        const int top = s.treble_y + 6;
        for (int x : {s.left, s.right})
            EXPECT_TRUE(std::any_of(page.segments.begin(), page.segments.end(),
                                    [&](const Segment& g) {
                                        return g.x1 == x && g.x2 == x && g.y1 == top &&
                                               g.y2 == top + 72;
                                    }))
                << j;
    }
}

struct HeadCase {
    uint8_t pitch;
    StaffKind kind;
    int centre_below_staff; // pixels below the staff's y
    int ledger_lines;
};

TEST(StaffLayout, HeadsSitOnTheirLinesAndSpacesWithLedgerLines) {
    const HeadCase cases[] = {
        {71, StaffKind::treble, 18, 0}, // B4, the middle line
        {64, StaffKind::treble, 30, 0}, // E4, the bottom line
        {77, StaffKind::treble, 6, 0},  // F5, the top line
        {60, StaffKind::treble, 36, 1}, // C4, one ledger line below
        {81, StaffKind::treble, 0, 1},  // A5, one ledger line above
        {50, StaffKind::bass, 18, 0},   // D3, the middle line
        {43, StaffKind::bass, 30, 0},   // G2, the bottom line
        {59, StaffKind::bass, 3, 0},    // B3: above the top line, no ledger line yet
        {40, StaffKind::bass, 36, 1},   // E2, on the first ledger line below
    };
    for (const HeadCase& c : cases) {
        const std::vector<Event> ev = track_of({{0, P, c.pitch}}, 4 * P);
        const PageGeometry page = layout_page(source(ev), 1, options(), metrics());
        const NoteBox& b = only_note(page);
        EXPECT_EQ(b.kind, c.kind) << int(c.pitch);
        const SystemGeometry& s = page.systems[0];
        const int staff_y = c.kind == StaffKind::treble ? s.treble_y : s.bass_y;
        EXPECT_EQ(centre(b), staff_y + c.centre_below_staff) << int(c.pitch);
        int ledgers = 0;
        for (const Segment& g : page.segments)
            if (g.y1 == g.y2 && g.x1 < b.left && g.x2 > b.right && g.x2 - g.x1 < 20) ++ledgers;
        EXPECT_EQ(ledgers, c.ledger_lines) << int(c.pitch);
    }
}

// The stem of a one-note slot, found as the vertical segment touching the head's box.
const Segment* stem_of(const PageGeometry& page, const NoteBox& b) {
    for (const Segment& g : page.segments)
        if (g.x1 == g.x2 && (g.x1 == b.left || g.x1 == b.right) &&
            (g.y1 == centre(b) || g.y2 == centre(b)))
            return &g;
    return nullptr;
}

TEST(StaffLayout, StemsRunThreeAndAHalfSpacesFromTheHeadOnTheRightSide) {
    struct Case {
        uint8_t pitch;
        bool down;
    };
    for (const Case c : {Case{67, false}, Case{74, true}, Case{45, false}, Case{53, true}}) {
        const std::vector<Event> ev = track_of({{0, P, c.pitch}}, 4 * P);
        const PageGeometry page = layout_page(source(ev), 1, options(), metrics());
        const NoteBox& b = only_note(page);
        const Segment* stem = stem_of(page, b);
        ASSERT_NE(stem, nullptr) << int(c.pitch);
        // A down stem at the head's left edge, an up stem at its right edge (x + w - 1).
        EXPECT_EQ(stem->x1, c.down ? b.left : b.left + 10 - 1) << int(c.pitch);
        const int free_end = c.down ? std::max(stem->y1, stem->y2) : std::min(stem->y1, stem->y2);
        EXPECT_EQ(free_end, centre(b) + (c.down ? 21 : -21)) << int(c.pitch); // 7p / 12
    }
}

TEST(StaffLayout, TwoSixteenthsShareTwoBeamsANinthOfTheUnitApart) {
    const std::vector<Event> ev = track_of({{0, P / 4, 67}, {P / 4, P / 4, 69}}, 4 * P);
    const PageGeometry page = layout_page(source(ev), 1, options(P / 4), metrics());
    std::vector<Segment> beams;
    for (const Segment& g : page.segments)
        if (g.pen == Pen::beam) beams.push_back(g);
    ASSERT_EQ(beams.size(), 2u);
    EXPECT_EQ(beams[1].y1 - beams[0].y1, 36 / 9); // the second line nearer the heads (below)
    EXPECT_EQ(beams[0].x1, beams[1].x1);
    EXPECT_EQ(beams[0].x2, beams[1].x2);
    ASSERT_EQ(page.notes.size(), 2u);
    // From the first stem's x + 1 to the partner's x - 1; the stems are on the right edges.
    EXPECT_EQ(beams[0].x1, page.notes[0].right + 1);
    EXPECT_EQ(beams[0].x2, page.notes[1].right - 1);
    // No flags on beamed stems: only the two heads are glyphs past the clef area.
    int glyphs_after_clef = 0;
    for (const Glyph& g : page.glyphs)
        if (g.x >= page.systems[0].first_slot_x && g.y < page.systems[0].bass_y)
            ++glyphs_after_clef;
    EXPECT_GE(glyphs_after_clef, 2);
    for (const Glyph& g : page.glyphs) EXPECT_FALSE(g.code >= 37 && g.code <= 40) << int(g.code);
}

TEST(StaffLayout, SystemsHoldTheMeasuresThatFitAndAMeterChangeStartsANewOne) {
    // Eighth-note slots of 2 w = 20 pixels: a 4/4 measure is 160 pixels; the first slot is at
    // 1 + 2 * 26 + 1 = 54.
    const std::vector<Event> ev = track_of({}, 40 * P);
    const int width = 54 + 2 + 3 * 160 + 10;
    PageGeometry page = layout_page(source(ev), 1, options(P / 2, width), metrics());
    ASSERT_EQ(page.systems.size(), 4u);
    EXPECT_EQ(page.systems[0].first_slot_x, 54);
    for (const SystemGeometry& s : page.systems) EXPECT_EQ(s.line.measures, 3);
    EXPECT_EQ(page.systems[1].line.first_measure, 4u);
    EXPECT_EQ(page.end_tick, 12 * 4 * P);

    MeterMap meters;
    meters.reset(4, 4);
    meters.entries[1] = MeterEntry{3, 3, 4};
    meters.count = 2;
    page = layout_page(source(ev, &meters), 1, options(P / 2, width), metrics());
    ASSERT_GE(page.systems.size(), 2u);
    EXPECT_EQ(page.systems[0].line.measures, 2); // room for three, but bar 3 is in 3/4
    EXPECT_EQ(page.systems[1].line.first_measure, 3u);
    EXPECT_EQ(page.systems[1].line.start_tick, 8 * P);
}

TEST(StaffLayout, ThePointerGivesTheWhiteKeyUnderItAndItsSlot) {
    const std::vector<Event> ev = track_of({}, 32 * P);
    const PageGeometry page = layout_page(source(ev), 1, options(), metrics());
    const SystemGeometry& s1 = page.systems[1];
    struct Case {
        int dy; // below the staff's y
        bool treble;
        uint8_t pitch;
    };
    const Case cases[] = {
        {18, true, 71},  // the middle line: B4
        {15, true, 72},  // a step up: C5
        {30, true, 64},  // the bottom line: E4
        {36, true, 60},  // the first ledger line below: C4
        {18, false, 50}, // D3
        {21, false, 48}, // C3
        {6, false, 57},  // A3 on the top line
    };
    for (const Case& c : cases) {
        const int y = (c.treble ? s1.treble_y : s1.bass_y) + c.dy;
        const int x = s1.first_slot_x + 2 * s1.slot_width + s1.slot_width / 2;
        const PointedNote n = note_at(page, x, y, true);
        ASSERT_TRUE(n.inside) << c.dy;
        EXPECT_EQ(n.system, 1);
        EXPECT_EQ(n.pitch, c.pitch) << c.dy << " " << c.treble;
        EXPECT_EQ(n.tick, s1.line.start_tick + 2 * P / 2);
        // Without snap the tick follows the pixel.
        EXPECT_EQ(note_at(page, x, y, false).tick, s1.line.start_tick + 5 * (P / 2) / 2);
    }
    EXPECT_FALSE(note_at(page, 0, s1.treble_y + 18, true).inside); // in the clef area
}

TEST(StaffLayout, AMeasureNeedingMoreThan128SlotsLeavesThePageEmptyWithItsError) {
    MeterMap meters;
    meters.reset(9, 4);
    const std::vector<Event> ev = track_of({{0, P, 67}}, 36 * P);
    const PageGeometry page = layout_page(source(ev, &meters), 1, options(P / 16, 4000), metrics());
    EXPECT_EQ(page.error, score::LineError::too_many_slots);
    EXPECT_TRUE(page.systems.empty());
    EXPECT_TRUE(page.notes.empty());
}

TEST(StaffLayout, TheNextPageStartsAtTheMeasureAfterTheLastSystem) {
    const std::vector<Event> ev = track_of({{0, P, 67}, {20 * 4 * P, P, 72}}, 40 * 4 * P);
    const int width = 54 + 2 + 2 * 160 + 10; // two measures per system
    const PageGeometry first = layout_page(source(ev), 1, options(P / 2, width), metrics());
    EXPECT_EQ(first.end_tick, 8 * 4 * P);
    const PageGeometry second = layout_page(source(ev), 9, options(P / 2, width), metrics());
    EXPECT_EQ(second.start_tick, first.end_tick);
    EXPECT_TRUE(second.notes.empty());
    const PageGeometry third = layout_page(source(ev), 17, options(P / 2, width), metrics());
    ASSERT_EQ(third.notes.size(), 1u);
    EXPECT_EQ(third.notes[0].system, 2); // bar 21 is the third system's first
}

} // namespace
} // namespace virella::staff

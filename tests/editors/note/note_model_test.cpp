// The note editor's record without Qt: the lengths and steps of entered notes, the quantized
// start, the geometry of keys and bars, the note table of a page, and the subdivision dots.
#include "note_table.h"
#include "note_values.h"

#include "model/metermap.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace virella::note {
namespace {

// Sets just the listed tools and applies no radio or partner rule. A case may therefore leave out
// both LEGATO and STACCATO, and then expects the full length.
std::vector<int> tools(std::initializer_list<Tool> down) {
    std::vector<int> s(kToolCount, 0);
    for (Tool t : down) s[size_t(t)] = 1;
    return s;
}

// The step is the note value after DOTTED (times 3/2) or TRIPLET (times 2/3). The duration is one
// tick less than the step, or than half of it with STACCATO. At 96 a dotted quarter steps 144 and
// lasts 143, or 144 / 2 - 1 = 71 in staccato; a triplet eighth steps 48 * 2 / 3 = 32 and lasts 15
// in staccato.
TEST(NoteValues, EnteredLengthsAtBothResolutions) {
    struct Case {
        uint16_t ppq;
        std::vector<int> states;
        uint32_t duration, step;
    } cases[] = {
        {96, tools({NOTE4, LEGATO}), 95, 96},
        {96, tools({NOTE4, STACCATO}), 47, 96},
        {96, tools({NOTE4, STACCATO, DOTTED}), 71, 144},
        {96, tools({NOTE4, DOTTED}), 143, 144},
        {96, tools({NOTE4, TRIPLET}), 63, 64},
        {96, tools({NOTE8, STACCATO, TRIPLET}), 15, 32},
        {96, tools({NOTE1}), 383, 384},
        {96, tools({NOTE64}), 5, 6},
        {480, tools({NOTE4, LEGATO}), 479, 480},
        {480, tools({NOTE4, STACCATO}), 239, 480},
        {480, tools({NOTE4, STACCATO, DOTTED}), 359, 720},
        {480, tools({NOTE16, TRIPLET}), 79, 80},
        {480, tools({NOTE2, DOTTED}), 1439, 1440},
        // The shortest value at a low resolution still lasts a tick.
        {16, tools({NOTE64, STACCATO}), 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entered_duration(c.states, c.ppq), c.duration) << c.ppq;
        EXPECT_EQ(step_ticks(c.states, c.ppq), c.step) << c.ppq;
    }
}

// The grid is 12 ticks at 96 and 60 at 480. Tick 18 is half way between 12 and 24 and goes down to
// 12, while 19 goes up to 24; likewise 990 stays at 960 and 991 goes to 1020.
TEST(NoteValues, QuantizeGoesToTheNearestEighthOfAQuarterAndHalfWayDown) {
    struct Case {
        uint16_t ppq;
        uint32_t tick, expected;
    } cases[] = {
        {96, 0, 0},      {96, 5, 0},      {96, 6, 0},      {96, 7, 12},   {96, 18, 12},
        {96, 19, 24},    {480, 29, 0},    {480, 30, 0},    {480, 31, 60}, {480, 1000, 960 + 60},
        {480, 989, 960}, {480, 990, 960}, {480, 991, 1020}};
    for (const Case& c : cases) EXPECT_EQ(quantize_start(c.tick, c.ppq), c.expected) << c.tick;
}

// In numbers, 481 usable pixels hold 481 / 56 = 8 octaves, a white key is 461 / 56 = 8 pixels high
// and a black one 6, so the grid ends at 20 + 8 * 56 = 468. All divisions truncate, which leaves a
// few unused rows at the bottom.
TEST(NoteLayout, KeysGridAndRulerFromTheClientSize) {
    const Metrics m{10, 16, 20};
    const Layout l = make_layout(m, 1200, 500, 3);
    EXPECT_EQ(l.visible_octaves, (500 - 16 - 3) / 56);
    EXPECT_EQ(l.white, (500 - 19 - 20) / (l.visible_octaves * 7));
    EXPECT_EQ(l.black, l.white * 3 / 4);
    EXPECT_EQ(l.grid, (Rect{60, 20, 1023, 20 + l.visible_octaves * 7 * l.white}));
    EXPECT_EQ(l.ruler.height(), 19);
    // Eight octaves leave room for two above the lowest: octave 3 comes down to 2.
    const Layout tall = make_layout(m, 800, 8 * 56 + 19, 3);
    EXPECT_EQ(tall.visible_octaves, 8);
    EXPECT_EQ(tall.lowest_octave, 2);
    // Only 11 pixels remain here, which would give no octave; the count is held at one, so later
    // divisions by it stay valid.
    EXPECT_EQ(make_layout(m, 800, 30, 3).visible_octaves, 1);
}

// The height is chosen to come out even: two octaves with white keys of (151 - 39) / 14 = 8
// pixels. With octave 4 lowest, the window holds the pitches 48 to 71. Drawing and hit testing
// have to agree on each of them, or a click would land on a neighbour of the bar it points at.
TEST(NoteLayout, TheBarOfEachPitchIsThePitchUnderItsMiddle) {
    const Layout l = make_layout(Metrics{10, 16, 20}, 1000, 2 * 56 + 19 + 20, 4);
    ASSERT_EQ(l.visible_octaves, 2);
    for (int pitch = 48; pitch < 72; ++pitch) {
        const BarSpan b = bar_rows(l, pitch);
        EXPECT_GE(b.top, 0) << pitch;
        EXPECT_LE(b.bottom, l.grid_height()) << pitch;
        EXPECT_EQ(pitch_at(l, (b.top + b.bottom) / 2), pitch) << pitch;
    }
    // Higher pitches lie higher; the octave above the window is above its top.
    EXPECT_LT(bar_rows(l, 61).top, bar_rows(l, 60).top);
    EXPECT_LT(bar_rows(l, 72 + 11).top, 0);
    EXPECT_EQ(pitch_at(l, l.grid_height() + 40), 47); // below the grid: the lowest key, less one
}

TEST(NoteLayout, AMovedBarTakesTheWhiteKeyOrASemitoneAboveOrBelow) {
    const Layout l = make_layout(Metrics{10, 16, 20}, 1000, 2 * 56 + 19 + 20, 4);
    const WhiteBand d = white_band_at(l, bar_rows(l, 50).top + 2); // D3's band
    ASSERT_EQ(d.pitch, 50);
    // The bar is 5 pixels high when the white key is 8. The pointer row stays at the middle of the
    // band in all three calls, so it is the bar's own edges that choose between natural, sharp and
    // flat.
    const int h = l.white / 2 + 1;
    const int mid = (d.top + d.bottom) / 2;
    EXPECT_EQ(moved_pitch(l, mid, mid - h / 2, mid - h / 2 + h), 50);
    EXPECT_EQ(moved_pitch(l, mid, d.top, d.top + h), 51);
    EXPECT_EQ(moved_pitch(l, mid, d.bottom - h, d.bottom), 49);
}

// Ten octaves from octave 0 are visible, so no pitch is left out until a test puts in a smaller
// layout.
struct PageFixture : testing::Test {
    Song song;
    Layout layout = make_layout(Metrics{10, 16, 20}, 700, 10 * 56 + 19, 0);
    void SetUp() override { song.songinfo.resolution = 96; } // 4/4: 384 ticks a bar
    // Each triple is start, end and pitch. The end is written as a note-on with velocity 0, so the
    // page view has to accept that form of note-off.
    void notes(std::initializer_list<std::array<uint32_t, 3>> list) {
        std::vector<Event>& ev = song.patinfo[0].events;
        ev.clear();
        for (const auto& n : list) {
            ev.push_back({0x90, n[0], uint8_t(n[2]), 100, 0});
            ev.push_back({0x90, n[1], uint8_t(n[2]), 0, 0});
        }
        // Events of one tick keep the order in which they were listed. The end mark is added after
        // the sort so that it stays last.
        std::stable_sort(ev.begin(), ev.end(),
                         [](const Event& a, const Event& b) { return a.time < b.time; });
        ev.push_back({DATA_END, 9 * 384, 0, 0, 0});
    }
    // Builds the view anew from the present song and layout, so a test may change either between
    // two calls.
    PageView page(uint32_t first, int measures = 1) {
        return build_page_view(song, 0, first, measures, layout);
    }
};

TEST_F(PageFixture, NotesOfThePageThenThoseBegunBeforeItThatEndInside) {
    notes({{100, 500, 60},   // begun in bar 1, ends in bar 2
           {200, 1200, 62},  // spans bar 2 whole: not shown
           {400, 450, 64},   // inside bar 2
           {700, 800, 65},   // inside
           {760, 900, 60}}); // begins in bar 2, ends after it
    const PageView v = page(2);
    EXPECT_EQ(v.page.start, 384u);
    EXPECT_EQ(v.page.end, 767u);
    ASSERT_EQ(v.entries.size(), 4u);
    EXPECT_EQ(v.entries[0].on.time, 400u);
    EXPECT_EQ(v.entries[1].on.time, 700u);
    EXPECT_EQ(v.entries[2].on.time, 760u);
    EXPECT_EQ(v.entries[3].on.time, 100u);
    EXPECT_EQ(v.entries[3].inside, 0);
    EXPECT_EQ(v.entries[3].left, 0);
    EXPECT_EQ(v.entries[3].right, v.axis.x_of(500));
    EXPECT_EQ(v.entries[0].left, v.axis.x_of(400));
    EXPECT_EQ(v.entries[0].right, v.axis.x_of(400) + v.axis.width_of(50));
    // The bar that runs past the page ends beyond the grid's right edge.
    EXPECT_GT(v.entries[2].right, layout.grid_width());
}

TEST_F(PageFixture, PairingSkipsANoteOffOfAnInnerNoteOnOfTheSameKey) {
    // Two overlapping C4 notes begun before bar 2: the first note-off in bar 2 ends the first.
    std::vector<Event>& ev = song.patinfo[0].events;
    // The inner note at 200 takes the off at 300 and is over before bar 2 starts at 384. The outer
    // one therefore ends at index 3, and the 0x91 event, being on another channel, ends neither.
    ev = {{0x90, 100, 60, 90, 0}, {0x90, 200, 60, 80, 0}, {0x90, 300, 60, 0, 0},
          {0x90, 400, 60, 0, 0},  {0x91, 410, 60, 0, 0},  {DATA_END, 768, 0, 0, 0}};
    const PageView v = page(2);
    ASSERT_EQ(v.entries.size(), 1u);
    EXPECT_EQ(v.entries[0].index, 0u);
    EXPECT_EQ(v.entries[0].off, 3u);
}

TEST_F(PageFixture, AtMostAThousandEntriesAndPitchesBelowTheWindowLeftOut) {
    std::vector<Event>& ev = song.patinfo[0].events;
    ev.clear();
    // Four notes start on each tick from 0 to 299, so all 1200 begin inside bar 1. A pitch comes
    // back only after 10 ticks and a note lasts 2, so notes on one key never overlap.
    for (uint32_t i = 0; i < 1200; ++i) {
        ev.push_back({0x90, i / 4, uint8_t(40 + i % 40), 100, 0});
        ev.push_back({0x80, i / 4 + 2, uint8_t(40 + i % 40), 0, 0});
    }
    std::stable_sort(ev.begin(), ev.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    ev.push_back({DATA_END, 384, 0, 0, 0});
    EXPECT_EQ(page(1).entries.size(), kMaxEntries);
    layout = make_layout(layout.metrics, 700, 2 * 56 + 19, 6); // C6 and up: pitch 72
    for (const NoteEntry& e : page(1).entries) EXPECT_GE(e.on.data1, 72);
}

// Bar 1 keeps 384 ticks and bars 2 and 3 have 3 * 96 = 288 each, so the page ends at 959.
TEST_F(PageFixture, ThePageFollowsTheMeterOfItsMeasures) {
    song.metermap.entries[1] = MeterEntry{2, 3, 4};
    song.metermap.count = 2;
    const PageView v = page(1, 3);
    ASSERT_EQ(v.measures.size(), 3u);
    EXPECT_EQ(v.measures[0].length, 384u);
    EXPECT_EQ(v.measures[1].length, 288u);
    EXPECT_EQ(v.measures[1].beats, 3);
    EXPECT_EQ(v.page.end, 384u + 288 + 288 - 1);
}

TEST(Subdivision, PartsPerBeatByZoomBeatLengthAndBeatCount) {
    // The length follows from the beat and the count; the start stays 0 for every measure, even in
    // the lists of several.
    auto measure = [](uint32_t beat, uint16_t beats) {
        return MeasureGrid{0, beat * beats, beat, beats};
    };
    // The expected parts are listed per measure, and the order of the measures matters: in the
    // sixth case the third measure equals the first but expects 4 instead of 1, because a shorter
    // one stands before it.
    struct Case {
        std::vector<MeasureGrid> measures;
        int zoom;
        std::vector<int> parts;
    } cases[] = {
        {{measure(480, 4)}, 1, {8}},
        {{measure(480, 4)}, 3, {4}},
        {{measure(480, 4)}, 9, {1}},
        {{measure(480, 9)}, 1, {2}}, // nine beats: the exponent is halved
        {{measure(480, 9)}, 9, {1}},
        {{measure(480, 4), measure(48, 4), measure(480, 4)}, 9, {1, 4, 4}},
        {{measure(30, 4), measure(15, 4)}, 1, {2, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(subdivision_parts(c.measures, c.zoom), c.parts);
}

} // namespace
} // namespace virella::note

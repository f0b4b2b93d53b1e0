// The graph tools on one track: invert, thin, smooth, shift, scale, limit and delete, and the
// value dialogs' bounds and drags.
#include "graph/tools.h"
#include "graph/value_tools.h"
#include "graph_fixture.h"

#include <gtest/gtest.h>

namespace virella::graph {
namespace {

using test::bend;
using test::cc;
using test::note;
using test::song_with;
using test::touch;

// Runs the graph tools against a one-track song built by song_with and reads track 0 back, either
// as the shown value through first_value or as raw data bytes. A tool call takes a song, a target
// that picks the kind of event and a scope of regions and filter. The scope shared by most of
// these calls has no region, while tests about regions fill a list of their own. The spline, drag,
// bounds and grid tests need no song and call their functions directly on small tables of values.
const Target kVelocity{Kind::velocity, 0, 0, 0};
const Target kBend{Kind::pitch_bend, 0, 0, 0};
const Target kTouch{Kind::after_touch, 0, 0, 0};
// The last field is the controller number. It matches the default of cc(), so a cc() made with
// number 7 is a foreign event to this target.
const Target kControl{Kind::controller, 0, 0, 1};

// This list and the filter stand before the scope because objects at namespace scope in one file
// are constructed in the order they are declared, and the scope is initialised from both.
editing::RegionList no_regions;
editing::EventFilter every_event;
editing::EditScope everywhere{no_regions, every_event};

// Looks at event 0 only, so the event under test must be the first of the track and must survive
// the tool.
int first_value(const Song& song, const Target& t) {
    return value_of(t, song.patinfo[0].events[0]);
}

struct OneValueCase {
    Target target;
    Event event;
    int expected; // the shown value afterwards
};

// A value v becomes 128 - v, so 100 gives 28, and a raw bend becomes 16384 - raw. Zero stays zero
// for controllers and after touch. Raw bend 0 would mirror to 16384, which does not fit in 14
// bits, so it ends at 16383 just as raw 1 does.
TEST(GraphTools, InvertTurnsEachValueOver) {
    const OneValueCase cases[] = {
        {kVelocity, note(0, 1), 127},      {kVelocity, note(0, 127), 1},
        {kVelocity, note(0, 64), 64},      {kControl, cc(0, 0), 0},
        {kControl, cc(0, 100), 28},        {kTouch, touch(0, 0), 0},
        {kBend, bend(0, 0), 16383 - 8192}, {kBend, bend(0, 8192), 0},
        {kBend, bend(0, 16383), 1 - 8192}, {kBend, bend(0, 1), 16383 - 8192},
    };
    for (const OneValueCase& c : cases) {
        Song song = song_with({c.event});
        invert(song, c.target, everywhere);
        // The status is cast to int because a uint8_t would be printed as a character in the
        // failure text.
        EXPECT_EQ(first_value(song, c.target), c.expected) << int(c.event.status);
    }
}

// A note-on with velocity 0 is a note-off in MIDI. Turning it into a sounding velocity would break
// the note's end, so the tool neither changes nor counts it.
TEST(GraphTools, InvertOfVelocityZeroIsNoNoteAndStays) {
    Song song = song_with({note(0, 0)});
    EXPECT_EQ(invert(song, kVelocity, everywhere), 0);
    EXPECT_EQ(song.patinfo[0].events[0].data2, 0);
}

// Results are truncated and then held in the kind's range. Velocity 1 at 10 % is 0 and is raised
// to 1, since 0 would end the note; 33 at 33 % is 10.89 and gives 10. Bends scale around the
// centre: raw 12192 shows 4000, three times that is 12000 and stops at 8191, and -1001 at 50 % is
// -500.5 and gives -500. Downwards a scaled bend stops at -8191, not -8192.
TEST(GraphTools, ScaleStaysInsideTheRange) {
    struct Case {
        Target target;
        Event event;
        int percent, expected;
    } cases[] = {
        {kVelocity, note(0, 1), 10, 1},
        {kVelocity, note(0, 100), 200, 127},
        {kVelocity, note(0, 100), 50, 50},
        {kVelocity, note(0, 90), -50, 1},
        {kControl, cc(0, 0), 300, 0},
        {kControl, cc(0, 33), 33, 10},
        {kBend, bend(0, 8192 + 4000), 300, 8191},
        {kBend, bend(0, 0), 200, -8191},
        {kBend, bend(0, 8192 - 1001), 50, -500},
    };
    for (const Case& c : cases) {
        Song song = song_with({c.event});
        scale(song, c.target, everywhere, c.percent);
        EXPECT_EQ(first_value(song, c.target), c.expected) << c.percent;
    }
}

// For a shift, a is the amount and b is unused; for a limit they are the two bounds in either
// order. 10 - 20 stops at 1 rather than 0, and a value that is already 0 is left alone by both
// tools, even when the lower bound is 20.
TEST(GraphTools, ShiftAndLimitKeepZeroAndClamp) {
    struct Case {
        Event event;
        bool shifting;
        int a, b, expected;
    } cases[] = {
        {cc(0, 120), true, 20, 0, 127}, {cc(0, 10), true, -20, 0, 1},
        {cc(0, 0), true, 20, 0, 0},     {cc(0, 100), false, 90, 20, 90},
        {cc(0, 5), false, 20, 90, 20},  {cc(0, 0), false, 20, 90, 0},
    };
    for (const Case& c : cases) {
        Song song = song_with({c.event});
        if (c.shifting)
            shift(song, kControl, everywhere, c.a);
        else
            limit(song, kControl, everywhere, c.a, c.b);
        EXPECT_EQ(first_value(song, kControl), c.expected) << c.a << " " << c.b;
    }
}

// The shown value is the raw one less 8192, sent as the low seven bits in data1 and the high seven
// in data2. 8191 is raw 16383 = 127 x 128 + 127, so both bytes are 127.
TEST(GraphTools, PitchBendExtremes) {
    Event e = make_event(kBend, 0, -8192);
    EXPECT_EQ(e.status, 0xE0);
    EXPECT_EQ(e.data1, 0);
    EXPECT_EQ(e.data2, 0);
    e = make_event(kBend, 0, 8191);
    EXPECT_EQ(e.data1, 127);
    EXPECT_EQ(e.data2, 127);
    Song song = song_with({bend(0, 0), bend(10, 16383), bend(20, 8192)});
    limit(song, kBend, everywhere, 8191, -8192); // unordered bounds, every value passes
    EXPECT_EQ(bend_value(song.patinfo[0].events[0]), -8192);
    // The first limit left all three bends as they were, so this one still meets -8192, 8191 and 0
    // and has both ends to clamp.
    limit(song, kBend, everywhere, -100, 100);
    EXPECT_EQ(bend_value(song.patinfo[0].events[0]), -100);
    EXPECT_EQ(bend_value(song.patinfo[0].events[1]), 100);
    EXPECT_EQ(bend_value(song.patinfo[0].events[2]), 0);
}

// The eight matching events count 0 to 7, and counts 0 and 4 go, which are the values 10 and 14.
TEST(GraphTools, ThinDeletesEveryFourthFromTheFirst) {
    std::vector<Event> events;
    for (uint8_t i = 0; i < 8; ++i) events.push_back(cc(i * 10u, uint8_t(10 + i)));
    // Placed at index 3 so that time 25 keeps the track in order between 20 and 30. If it were
    // counted, the second event to go would be 13 instead of 14.
    events.insert(events.begin() + 3, cc(25, 99, 7)); // another controller is not counted
    Song song = song_with(events);
    EXPECT_EQ(thin(song, kControl, everywhere), 2);
    std::vector<int> left;
    for (const Event& e : song.patinfo[0].events)
        if (matches(kControl, e)) left.push_back(e.data2);
    EXPECT_EQ(left, (std::vector<int>{11, 12, 13, 15, 16, 17}));
    // Eight events of the target, one of controller 7 and the end marker make ten, less the two
    // deleted.
    EXPECT_EQ(song.patinfo[0].num_events(), 8u);
}

// The zero is spared but still takes its place in the count. If it were passed over entirely, 5
// would become count 0 and be deleted.
TEST(GraphTools, ThinKeepsValueZero) {
    Song song = song_with({cc(0, 0), cc(10, 5), cc(20, 6), cc(30, 7), cc(40, 8)});
    EXPECT_EQ(thin(song, kControl, everywhere), 1); // count 0 holds 0 and stays; count 4 goes
    std::vector<int> left;
    for (const Event& e : song.patinfo[0].events)
        if (matches(kControl, e)) left.push_back(e.data2);
    EXPECT_EQ(left, (std::vector<int>{0, 5, 6, 7}));
}

// Each untouched note fails one condition: the first lies before the region, the third is inside
// it but on another channel. The returned count covers changed events only.
TEST(GraphTools, ToolsWalkTheRegionAndTheFilter) {
    Song song = song_with({note(0, 10), note(480, 10), Event{0x91, 960, 60, 10, 0}});
    editing::RegionList regions;
    regions.add(400, 2000);
    editing::EventFilter channel_one;
    channel_one.channel = editing::Compare::equal;
    // Filter channels count from 1, so channel 1 here admits status 0x90 and rejects 0x91.
    channel_one.channel_low = channel_one.channel_high = 1;
    EXPECT_EQ(shift(song, kVelocity, {regions, channel_one}, 5), 1);
    EXPECT_EQ(song.patinfo[0].events[0].data2, 10);
    EXPECT_EQ(song.patinfo[0].events[1].data2, 15);
    EXPECT_EQ(song.patinfo[0].events[2].data2, 10);
}

// One event meets every condition. The others differ in time, controller number or kind, including
// two at the very tick of the deleted one.
TEST(GraphTools, DeleteRemovesOnlyTheKindInTheRegion) {
    Song song = song_with({cc(0, 1), cc(100, 2), cc(100, 3, 7), bend(100, 0), cc(300, 4)});
    editing::RegionList regions;
    regions.add(50, 200);
    EXPECT_EQ(delete_events(song, kControl, {regions, every_event}), 1);
    ASSERT_EQ(song.patinfo[0].num_events(), 5u);
    // Index 1 held the deleted event; controller 7 at the same tick has moved up into its place.
    EXPECT_EQ(song.patinfo[0].events[1].data1, 7);
}

// Points stand 100 ticks apart, the first at offset 100 because t is raised before it is stored.
// Index -1 marks a point with no event behind it.
std::vector<Point> points_of(std::initializer_list<int> values) {
    std::vector<Point> p;
    uint32_t t = 0;
    for (int v : values) p.push_back({t += 100, int16_t(v), -1});
    return p;
}

// Each span between neighbouring points gives three curve points and the end adds one: n points
// make 3 x (n - 1) + 1, so four make 10. A single point has no span and gives nothing.
TEST(GraphSmooth, SplinePointCounts) {
    EXPECT_TRUE(smooth_points(points_of({50})).empty());
    EXPECT_EQ(smooth_points(points_of({0, 100})).size(), 4u);
    EXPECT_EQ(smooth_points(points_of({0, 100, 0})).size(), 7u);
    EXPECT_EQ(smooth_points(points_of({0, 100, 0, 100})).size(), 10u);
}

TEST(GraphSmooth, SplineOfAStepIsTheBSplineMean) {
    // Doubled ends: the curve starts at the first point and, at t = 0 of span 1, stands at
    // (P0 + 4 P1 + P2) / 6 = (0 + 0 + 120) / 6.
    const std::vector<Point> out = smooth_points(points_of({0, 120, 120}));
    // An assertion that stops the test, because the lines below index into the vector.
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0].value, 0);
    EXPECT_EQ(out[1].value, 20);
    EXPECT_EQ(out[1].offset, 116u); // (100 + 400 + 200) / 6 truncated
    EXPECT_EQ(out.back().value, 120);
}

// Unlike the other tools, which take an empty region list as the whole track, smoothing does
// nothing without a region. Three events make only 7 curve points, one short of the minimum, and
// the track must then stay as it was.
TEST(GraphSmooth, NeedsARegionAndEightPoints) {
    editing::RegionList regions;
    Song one = song_with({cc(0, 1), cc(100, 90), cc(200, 1)});
    EXPECT_EQ(smooth(one, kControl, {regions, every_event}), 0); // no region
    regions.add(0, 1000);
    const std::vector<Event> before = one.patinfo[0].events;
    EXPECT_EQ(smooth(one, kControl, {regions, every_event}), 0); // 7 points
    EXPECT_EQ(one.patinfo[0].events.size(), before.size());
    Song single = song_with({cc(0, 50)});
    EXPECT_EQ(smooth(single, kControl, {regions, every_event}), 0);
}

TEST(GraphSmooth, ReplacesTheFirstRegionOnly) {
    Song song =
        song_with({cc(0, 0), cc(100, 120), cc(200, 0), cc(300, 120), cc(2000, 5), cc(2100, 6)});
    editing::RegionList regions;
    // The later region is added first, so the test shows that the region smoothed is the earlier
    // one in time. Its four events make 10 curve points, enough to pass the minimum; the two
    // events of the other region would make only 4 and return 0.
    regions.add(1900, 2200);
    regions.add(0, 400);
    EXPECT_GT(smooth(song, kControl, {regions, every_event}), 0);
    std::vector<int> smoothed, later;
    for (const Event& e : song.patinfo[0].events) {
        if (!matches(kControl, e)) continue;
        (e.time <= 400 ? smoothed : later).push_back(e.data2);
    }
    EXPECT_EQ(later, (std::vector<int>{5, 6})); // the other region keeps its events
    EXPECT_GT(smoothed.size(), 4u);
    // The curve is a weighted mean of its control points with weights that are never negative, so
    // it can't overshoot the highest of them.
    for (int v : smoothed) EXPECT_LE(v, 120);
    EXPECT_EQ(smoothed.front(), 0);
}

// The arguments are the values where the drag began and ended. A shift takes the difference, 25 -
// 40 = -15, and a scale takes end x 100 / start, 100 x 100 / 40 = 250. Limits are handed on
// unsorted, which works because limit() accepts its bounds in either order.
TEST(GraphValueTools, DragValues) {
    EXPECT_EQ(drag_values(ValueTool::shift, 40, 25)->amount, -15);
    EXPECT_EQ(drag_values(ValueTool::scale, 100, 50)->percent, 50); // not 0 %
    EXPECT_EQ(drag_values(ValueTool::scale, 40, 100)->percent, 250);
    EXPECT_EQ(drag_values(ValueTool::scale, -40, 20)->percent, -50);
    EXPECT_FALSE(drag_values(ValueTool::scale, 0, 64)); // no factor from 0
    const auto l = drag_values(ValueTool::limit, 90, 30);
    EXPECT_EQ(l->lower, 90);
    EXPECT_EQ(l->upper, 30);
}

TEST(GraphValueTools, TypedValuesOutsideTheBoundsAreRefused) {
    struct Case {
        Kind kind;
        ValueTool tool;
        // Holds amount, percent, upper and lower in that order. Only the fields of the tool in
        // question are varied; the others keep acceptable values.
        ToolValues values;
        Msg expected;
    } cases[] = {
        {Kind::controller, ValueTool::scale, {0, 1000, 127, 1}, Msg::none},
        {Kind::controller, ValueTool::scale, {0, 1001, 127, 1}, Msg::out_of_range},
        {Kind::velocity, ValueTool::scale, {0, -1001, 127, 1}, Msg::out_of_range},
        {Kind::velocity, ValueTool::shift, {-128, 100, 127, 1}, Msg::out_of_range},
        {Kind::tempo, ValueTool::shift, {250, 100, 127, 1}, Msg::none},
        {Kind::controller, ValueTool::limit, {0, 100, 128, 1}, Msg::out_of_range},
        {Kind::controller, ValueTool::limit, {0, 100, 127, 0}, Msg::out_of_range},
        {Kind::pitch_bend, ValueTool::limit, {0, 100, 8191, -8192}, Msg::none},
        {Kind::tempo, ValueTool::limit, {0, 100, 301, 1}, Msg::out_of_range},
    };
    // The trailing 1 and 300 are the tempo bounds: an upper tempo limit of 301 is refused, while
    // the other kinds keep their own ranges.
    for (const Case& c : cases)
        EXPECT_EQ(check_values(c.kind, c.tool, c.values, 1, 300), c.expected)
            << kind_info(c.kind).class_name << " " << int(c.tool);
}

// The step is the smallest multiple of the base whose height in pixels is greater than the line
// unit. At 5 pixels per base, three steps give 15 and four give 20, so the result is 40. Exactly
// 16 is not enough and doubles the step. The 3000 shows that the factor grows by one and not by
// doubling, and zero pixels give step 0, as no multiple could ever be high enough.
TEST(GraphValueGrid, StepGrowsWhenValuesCrowd) {
    struct Case {
        int base, pixels, line_unit, expected;
    } cases[] = {{10, 40, 16, 10}, {10, 16, 16, 20},    {10, 5, 16, 40},
                 {10, 0, 16, 0},   {1000, 8, 16, 3000}, {20, 17, 16, 20}};
    for (const Case& c : cases)
        EXPECT_EQ(value_grid_step(c.base, c.pixels, c.line_unit), c.expected) << c.pixels;
}

} // namespace
} // namespace virella::graph

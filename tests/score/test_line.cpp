// Lines of measures: the grid, slots, tied pieces, the automatic resolution, rests, bar lines
// and the line's errors.
#include "track_builder.h"

#include <score/messages.h>
#include <score/score_model.h>

#include <gtest/gtest.h>

namespace virella::score {
namespace {

using test::meter;
using test::N;
using test::P;
using test::track_of;

LineOptions at(uint32_t resolution) {
    LineOptions o;
    o.resolution = resolution;
    return o;
}

TEST(MetricGrid, SixteenthsInFourFour) {
    Staff s = make_staff(StaffKind::treble, 0, 4, 4);
    ASSERT_EQ(set_measures(s, 16, 0, P / 4, 16, 1, P), LineError::none);
    const uint8_t expected[16] = {whole,   sixteenth, eighth, sixteenth, quarter, sixteenth,
                                  eighth,  sixteenth, half,   sixteenth, eighth,  sixteenth,
                                  quarter, sixteenth, eighth, sixteenth};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s.grid[size_t(i)], expected[i]) << i;
}

TEST(MetricGrid, ThreeFourAndTwoMeasures) {
    Staff s = make_staff(StaffKind::treble, 0, 3, 4);
    ASSERT_EQ(set_measures(s, 6, 0, P, 3, 1, P), LineError::none);
    const uint8_t expected[6] = {half, quarter, quarter, half, quarter, quarter};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.grid[size_t(i)], expected[i]) << i;
}

TEST(Slots, NoteStartsRoundToTheNearestSlot) {
    // At a resolution of 120, a remainder of exactly half a slot rounds down.
    const std::pair<uint32_t, uint16_t> cases[] = {{0, 0},   {59, 0},  {60, 0},  {61, 1},
                                                   {179, 1}, {180, 1}, {181, 2}, {1800, 15}};
    for (const auto& [tick, slot] : cases) {
        const std::vector<Event> ev = track_of({N{tick, 120, 72}});
        const MeterMap m = meter(4, 4);
        const Line line = build_line(TrackSource{ev, &m, P, 0}, 1, 1, at(120));
        ASSERT_EQ(line.treble.notes.size(), 1u) << tick;
        EXPECT_EQ(line.treble.notes[0].slot, slot) << tick;
    }
}

TEST(Ties, HalfNoteOnBeatTwoIsTwoTiedQuarters) {
    const std::vector<Event> ev = track_of({N{480, 960, 69}});
    const MeterMap m = meter(4, 4);
    for (uint32_t res : {120u, 480u}) {
        const Line line = build_line(TrackSource{ev, &m, P, 0}, 1, 1, at(res));
        const Staff& s = line.treble;
        ASSERT_EQ(s.notes.size(), 2u) << res;
        EXPECT_EQ(s.notes[0].slot, 480 / res);
        EXPECT_EQ(s.notes[1].slot, 960 / res);
        for (const Note& n : s.notes) EXPECT_EQ(n.value, (NoteValue{quarter, false}));
        EXPECT_TRUE(s.notes[0].tie_out);
        EXPECT_TRUE(s.notes[1].tie_in);
        ASSERT_EQ(s.ties.size(), 1u);
        EXPECT_EQ(s.ties[0].from, 0u);
        EXPECT_EQ(s.ties[0].to, 1u);
        EXPECT_FALSE(s.ties[0].above); // the stem of A4 points up: the tie bends below
    }
}

TEST(Ties, DottedQuarterOnTheBeatSplitsAtTheGrid) {
    // On beat 2 the grid allows a quarter; a dotted quarter is a quarter tied to an eighth.
    const std::vector<Event> ev = track_of({N{480, 720, 79}, N{0, 720, 79 - 12}});
    const MeterMap m = meter(4, 4);
    const Line line = build_line(TrackSource{ev, &m, P, 0}, 1, 1, at(120));
    const Staff& s = line.treble;
    ASSERT_EQ(s.notes.size(), 3u);
    EXPECT_EQ(s.notes[0].value, (NoteValue{quarter, true})); // on beat 1 the dot fits
    EXPECT_EQ(s.notes[1].value, (NoteValue{quarter, false}));
    EXPECT_EQ(s.notes[2].value, (NoteValue{eighth, false}));
    EXPECT_EQ(s.notes[2].slot, 8);
    EXPECT_TRUE(s.ties[0].above); // G5 lies above the middle line: stem down, tie above
}

TEST(Ties, AcrossTheBarLineAndPastTheLine) {
    // A whole note from beat 3 of bar 1: a half in bar 1, a half in bar 2, tied over the bar.
    const std::vector<Event> ev = track_of({N{960, 1920, 64}});
    const MeterMap m = meter(4, 4);
    const Line two = build_line(TrackSource{ev, &m, P, 0}, 1, 2, at(480));
    ASSERT_EQ(two.treble.notes.size(), 2u);
    EXPECT_EQ(two.treble.notes[1].slot, 4);
    EXPECT_EQ(two.treble.notes[1].value.type, half);
    // A line of bar 1 alone ties its last piece towards the line's end ...
    const Line one = build_line(TrackSource{ev, &m, P, 0}, 1, 1, at(480));
    ASSERT_EQ(one.treble.ties.size(), 1u);
    EXPECT_EQ(one.treble.ties[0].to, Tie::kLineEdge);
    EXPECT_TRUE(one.treble.notes[0].tie_out);
    // ... and the line of bar 2 takes the rest of it, tied from its edge.
    const Line next = build_line(TrackSource{ev, &m, P, 0}, 2, 1, at(480));
    ASSERT_EQ(next.treble.notes.size(), 1u);
    EXPECT_EQ(next.treble.notes[0].slot, 0);
    EXPECT_EQ(next.treble.notes[0].value.type, half);
    EXPECT_TRUE(next.treble.notes[0].tie_in);
    ASSERT_EQ(next.treble.ties.size(), 1u);
    EXPECT_EQ(next.treble.ties[0].from, Tie::kLineEdge);
}

TEST(Slots, NoteRoundingOntoTheNextLineIsWrittenThere) {
    // Ten ticks before bar 2 at a resolution of 120: the note belongs to bar 2's first slot.
    const std::vector<Event> ev = track_of({N{1910, 480, 72}});
    const MeterMap m = meter(4, 4);
    const Line bar1 = build_line(TrackSource{ev, &m, P, 0}, 1, 1, at(120));
    const Line bar2 = build_line(TrackSource{ev, &m, P, 0}, 2, 1, at(120));
    EXPECT_TRUE(bar1.treble.notes.empty());
    ASSERT_EQ(bar2.treble.notes.size(), 1u);
    EXPECT_EQ(bar2.treble.notes[0].slot, 0);
    EXPECT_FALSE(bar2.treble.notes[0].tie_in);
    EXPECT_EQ(bar2.treble.notes[0].value.type, quarter);
}

TEST(Slots, LimitToResolution) {
    // A sixteenth at an eighth-note resolution becomes an eighth; a last tied piece shorter
    // than a slot is left out.
    const std::vector<Event> ev = track_of({N{0, 110, 72}, N{480, 500, 74}});
    const MeterMap m = meter(4, 4);
    LineOptions o = at(240);
    o.limit_to_resolution = true;
    const Line line = build_line(TrackSource{ev, &m, P, 0}, 1, 1, o);
    ASSERT_EQ(line.treble.notes.size(), 2u);
    EXPECT_EQ(line.treble.notes[0].value.type, eighth);
    EXPECT_EQ(line.treble.notes[1].value.type, quarter);
    o.limit_to_resolution = false;
    EXPECT_EQ(build_line(TrackSource{ev, &m, P, 0}, 1, 1, o).treble.notes[0].value.type, sixteenth);
}

TEST(Slots, AResolutionThatDoesNotDivideTheMeasureIsHalved) {
    // 3/8 at a quarter-note resolution: a measure of 720 ticks holds no whole number of slots;
    // at an eighth each eighth of the bar has its slot and bar 2 starts on slot 3.
    const std::vector<Event> ev = track_of({N{240, 240, 72}, N{720, 240, 74}});
    const MeterMap m = meter(3, 8);
    const Line line = build_line(TrackSource{ev, &m, P, 0}, 1, 2, at(480));
    EXPECT_EQ(line.resolution, 240u);
    EXPECT_EQ(line.slots_per_measure, 3);
    ASSERT_EQ(line.treble.notes.size(), 2u);
    EXPECT_EQ(line.treble.notes[0].slot, 1);
    EXPECT_EQ(line.treble.notes[1].slot, 3);
    ASSERT_EQ(line.treble.bar_lines.size(), 1u);
    EXPECT_EQ(line.treble.bar_lines[0].slot, 3);
}

TEST(Notes, OverlappingNotesOfOneKeyPairLastInFirstOut) {
    // Two notes of one key: the first note-off ends the later note-on (as the note editor
    // pairs them); the query finds each note's first piece by its event.
    std::vector<Event> ev = {
        Event{0x90, 0, 72, 90, 0},   Event{0x90, 480, 72, 90, 0},    Event{0x80, 960, 72, 0, 0},
        Event{0x80, 1920, 72, 0, 0}, Event{DATA_END, 1920, 0, 0, 0},
    };
    const MeterMap m = meter(4, 4);
    const Line line = build_line(TrackSource{ev, &m, P, 0}, 1, 1, at(480));
    const Staff& s = line.treble;
    const int first = find_note_of_event(s, 0);
    const int second = find_note_of_event(s, 1);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(s.notes[size_t(first)].duration, 1920u);
    EXPECT_EQ(s.notes[size_t(first)].value.type, whole);
    EXPECT_EQ(s.notes[size_t(second)].duration, 480u);
    EXPECT_EQ(find_note_of_event(s, 2), -1);
}

TEST(Staffs, PitchesSplitAtMiddleC) {
    const std::vector<Event> ev = track_of({N{0, 480, 60}, N{0, 480, 59}});
    const MeterMap m = meter(4, 4);
    const Line line = build_line(TrackSource{ev, &m, P, 0}, 1, 1, at(480));
    ASSERT_EQ(line.treble.notes.size(), 1u);
    ASSERT_EQ(line.bass.notes.size(), 1u);
    EXPECT_EQ(line.treble.notes[0].pitch, 60);
    EXPECT_EQ(line.treble.notes[0].position, -6);
    EXPECT_EQ(line.bass.notes[0].pitch, 59);
    EXPECT_EQ(line.bass.notes[0].position, 5);
    EXPECT_TRUE(line.bass.notes[0].stem_down); // above the bass staff's middle D
}

TEST(Staffs, DisplayedChannelFilters) {
    const std::vector<Event> ev = track_of({N{0, 480, 72, 0}, N{480, 480, 74, 3}});
    const MeterMap m = meter(4, 4);
    LineOptions o = at(480);
    o.channel = 4;
    const Line line = build_line(TrackSource{ev, &m, P, 0}, 1, 1, o);
    ASSERT_EQ(line.treble.notes.size(), 1u);
    EXPECT_EQ(line.treble.notes[0].pitch, 74);
}

TEST(AutomaticResolution, FromTheSmallestGap) {
    struct Case {
        std::vector<uint32_t> onsets;
        uint32_t resolution;
    };
    const Case cases[] = {
        {{}, 240},                    // no gap: an eighth
        {{0, 0, 0}, 240},             // a chord has no gap
        {{0, 1920, 3840}, 1920},      // whole notes
        {{0, 1912}, 1920},            // 4P - 8 still counts as a whole
        {{0, 1911}, 960},             //
        {{0, 480, 960}, 480},         // quarters
        {{0, 472}, 480},              // P - 8
        {{0, 112, 224}, 120},         // sixteenth gaps of exactly P / 4 - 8
        {{0, 111}, 60},               //
        {{0, 52}, 60},                // P / 8 - 8
        {{0, 51}, 30},                //
        {{0, 10, 250}, 240},          // a gap of P / 32 or less is a flam, not a gap
        {{0, 16}, 30},                // just over P / 32
        {{0, 480, 20000, 20060}, 480} // past start + 32 * the gap, the scan stops
    };
    const MeterMap m = meter(4, 4);
    for (const Case& c : cases) {
        std::vector<Event> ev;
        for (uint32_t t : c.onsets) {
            ev.push_back(Event{0x90, t, 60, 90, 0});
            ev.push_back(Event{0x80, t + 5, 60, 0, 0});
        }
        std::stable_sort(ev.begin(), ev.end(),
                         [](const Event& a, const Event& b) { return a.time < b.time; });
        ev.push_back(Event{DATA_END, 30000, 0, 0, 0});
        EXPECT_EQ(automatic_resolution(TrackSource{ev, &m, P, 0}, 0), c.resolution)
            << c.onsets.size() << " onsets, last " << (c.onsets.empty() ? 0 : c.onsets.back());
    }
}

TEST(AutomaticResolution, OneBeatWhenAMeasureHoldsNoSlot) {
    const std::vector<Event> ev = track_of({N{0, 1920, 60}, N{1920 * 2, 1920, 60}});
    const MeterMap m = meter(3, 8);
    EXPECT_EQ(automatic_resolution(TrackSource{ev, &m, P, 0}, 0), 240u);
    const MeterMap two = meter(2, 4);
    EXPECT_EQ(automatic_resolution(TrackSource{ev, &two, P, 0}, 0), 480u);
}

TEST(Rests, EmptyBarsAndAfterAQuarter) {
    const MeterMap m = meter(4, 4);
    const std::vector<Event> empty = track_of({});
    const Line line = build_line(TrackSource{empty, &m, P, 0}, 1, 2, at(120));
    for (const Staff* s : {&line.treble, &line.bass}) {
        ASSERT_EQ(s->rests.size(), 2u);
        EXPECT_EQ(s->rests[0].half_slot, 0);
        EXPECT_EQ(s->rests[0].type, whole);
        EXPECT_EQ(s->rests[1].half_slot, 32);
        EXPECT_EQ(s->rests[1].type, whole);
    }
    const std::vector<Event> ev = track_of({N{0, 480, 72}});
    const Line q = build_line(TrackSource{ev, &m, P, 0}, 1, 1, at(120));
    ASSERT_EQ(q.treble.rests.size(), 2u);
    EXPECT_EQ(q.treble.rests[0].half_slot, 8);
    EXPECT_EQ(q.treble.rests[0].type, quarter);
    EXPECT_EQ(q.treble.rests[1].half_slot, 16);
    EXPECT_EQ(q.treble.rests[1].type, half);
    ASSERT_EQ(q.bass.rests.size(), 1u);
    EXPECT_EQ(q.bass.rests[0].type, whole);
}

TEST(Rests, ThreeFourAndOffBeatGaps) {
    const MeterMap m = meter(3, 4);
    const std::vector<Event> empty = track_of({});
    const Line bar = build_line(TrackSource{empty, &m, P, 0}, 1, 1, at(480));
    ASSERT_EQ(bar.treble.rests.size(), 2u);
    EXPECT_EQ(bar.treble.rests[0].type, half);
    EXPECT_EQ(bar.treble.rests[1].half_slot, 4);
    EXPECT_EQ(bar.treble.rests[1].type, quarter);
    // An eighth on the "and" of beat 1 at resolution 120: an eighth rest before it, then a
    // quarter on each later beat (beat 2 may start no half).
    const std::vector<Event> ev = track_of({N{240, 240, 72}});
    const Line off = build_line(TrackSource{ev, &m, P, 0}, 1, 1, at(120));
    ASSERT_EQ(off.treble.rests.size(), 3u);
    EXPECT_EQ(off.treble.rests[0].half_slot, 0);
    EXPECT_EQ(off.treble.rests[0].type, eighth);
    EXPECT_EQ(off.treble.rests[1].half_slot, 8);
    EXPECT_EQ(off.treble.rests[1].type, quarter);
    EXPECT_EQ(off.treble.rests[2].half_slot, 16);
    EXPECT_EQ(off.treble.rests[2].type, quarter);
}

TEST(BarLines, BetweenMeasuresWithNumbersOnTheBassStaff) {
    const MeterMap m = meter(4, 4);
    const std::vector<Event> empty = track_of({});
    const Line line = build_line(TrackSource{empty, &m, P, 0}, 5, 3, at(480));
    ASSERT_EQ(line.bass.bar_lines.size(), 2u);
    ASSERT_EQ(line.treble.bar_lines.size(), 2u);
    EXPECT_EQ(line.bass.bar_lines[0].slot, 4);
    EXPECT_EQ(line.bass.bar_lines[1].slot, 8);
    EXPECT_EQ(line.bass.bar_lines[0].number, 5u);
    EXPECT_EQ(line.bass.bar_lines[1].number, 6u);
    EXPECT_EQ(line.treble.bar_lines[0].number, 0u);
    EXPECT_EQ(line.start_tick, 4u * 1920);
    EXPECT_EQ(line.end_tick, 7u * 1920);
}

TEST(LineErrors, NineFourAtTheSixtyFourthResolution) {
    const MeterMap m = meter(9, 4);
    const std::vector<Event> ev = track_of({N{0, 480, 72}});
    const Line line = build_line(TrackSource{ev, &m, P, 0}, 1, 1, at(P / 16));
    EXPECT_EQ(line.error, LineError::too_many_slots);
    EXPECT_EQ(line_error_text(line.error), std::string(kTooManySlotsText));
    EXPECT_TRUE(line.treble.notes.empty());
    EXPECT_TRUE(line.treble.rests.empty());
    EXPECT_FALSE(line.treble.enabled);
    // Eight beats of 4/4 fit: 128 slots exactly.
    const MeterMap four = meter(4, 4);
    EXPECT_EQ(build_line(TrackSource{ev, &four, P, 0}, 1, 2, at(P / 16)).error, LineError::none);
}

TEST(LineErrors, ZeroResolutionIsAnInternalError) {
    Staff s = make_staff(StaffKind::treble, 0, 4, 4);
    EXPECT_EQ(set_measures(s, 16, 0, 0, 16, 1, P), LineError::zero_resolution);
    EXPECT_FALSE(s.enabled);
    const std::vector<Event> ev = track_of({N{0, 480, 72}});
    add_note(s, ev, 0, 480, P);
    EXPECT_TRUE(s.notes.empty());
}

TEST(Measures, RunsOfOneMeter) {
    MeterMap m = meter(4, 4);
    m.entries[1] = MeterEntry{4, 3, 4};
    m.count = 2;
    const std::vector<Event> ev = track_of({});
    const TrackSource src{ev, &m, P, 0};
    EXPECT_EQ(measures_that_fit(src, 1, 480, 100), 3); // bar 4 changes the meter
    EXPECT_EQ(measures_that_fit(src, 2, 480, 5), 1);
    EXPECT_EQ(measures_that_fit(src, 4, 480, 10), 3);
    EXPECT_EQ(measures_that_fit(src, 4, 120, 1000), 10); // 128 slots at most
    const Line line = build_line(src, 3, 4, at(480));
    EXPECT_EQ(line.measures, 1); // a line holds one meter
    EXPECT_EQ(build_line(src, 4, 1, at(480)).treble.time.numerator, 3);
}

} // namespace
} // namespace virella::score

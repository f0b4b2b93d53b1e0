// Seconds, stems and beams of the notes in a slot and a beat.
#include "track_builder.h"

#include <score/score_model.h>

#include <gtest/gtest.h>

namespace virella::score {
namespace {

using test::meter;
using test::N;
using test::P;
using test::track_of;

// Builds one 4/4 measure with slots of res ticks. A quarter is 480 ticks here, so 480, 240 and 120
// give slots of a quarter, an eighth and a sixteenth. The meter map is passed by pointer and is
// static, so it outlives each call.
Line one_bar(const std::vector<Event>& ev, uint32_t res) {
    static const MeterMap m = meter(4, 4);
    LineOptions o;
    o.resolution = res;
    return build_line(TrackSource{ev, &m, P, 0}, 1, 1, o);
}

// Starts all the notes at tick 0 and ends each after its own length, which puts different note
// values into one slot.
std::vector<Event> chord(std::initializer_list<std::pair<uint8_t, uint32_t>> pitch_length) {
    std::vector<Event> ev;
    uint32_t end = 0;
    for (const auto& [pitch, length] : pitch_length) {
        ev.push_back(Event{0x90, 0, pitch, 100, 0});
        end = std::max(end, length);
    }
    for (const auto& [pitch, length] : pitch_length) ev.push_back(Event{0x80, length, pitch, 0, 0});
    // Note-offs were added in pitch order, not time order. For lengths 480, 960, 480 the sort
    // gives the offs of the first and third notes, then the second. Being stable, it keeps the
    // given order among equal times.
    std::stable_sort(ev.begin(), ev.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    // The end marker goes in after the sort, at the tick of the longest note's off, and so stays
    // last.
    ev.push_back(Event{DATA_END, end, 0, 0, 0});
    return ev;
}

TEST(Seconds, EveryOtherNoteOfAClusterMoves) {
    struct Case {
        std::vector<uint8_t> pitches;
        std::vector<bool> moved; // ascending pitch
    };
    // A head moves when it is one step above a head that has not moved. In C D E, D moves, so E
    // can stay. In the last case the gap from D to G starts afresh: G stays and A moves.
    const Case cases[] = {
        {{60, 62, 64}, {false, true, false}},           // C D E: D
        {{60, 62, 64, 65}, {false, true, false, true}}, // C D E F: D and F
        {{60, 64, 67}, {false, false, false}},          // thirds
        {{60, 61, 62}, {false, false, true}},           // C and C# share a step: afresh
        {{60, 62, 67, 69}, {false, true, false, true}},
    };
    for (const Case& c : cases) {
        std::vector<Event> ev;
        for (uint8_t p : c.pitches) ev.push_back(Event{0x90, 0, p, 100, 0});
        for (uint8_t p : c.pitches) ev.push_back(Event{0x80, 480, p, 0, 0});
        ev.push_back(Event{DATA_END, 480, 0, 0, 0});
        const Line line = one_bar(ev, 480);
        ASSERT_EQ(line.treble.notes.size(), c.pitches.size());
        for (size_t i = 0; i < c.pitches.size(); ++i) {
            EXPECT_EQ(line.treble.notes[i].pitch, c.pitches[i]);
            EXPECT_EQ(line.treble.notes[i].second, c.moved[i]) << i;
            EXPECT_EQ(line.treble.notes[i].head_offset(), c.moved[i] ? 1 : 0);
        }
    }
}

struct StemCase {
    const char* what;
    std::vector<Event> events;
    // heads and pixels give the stem's horizontal place, in head widths plus a correction: 1, -1
    // is the right edge of an unshifted head and 0, 0 its left edge. top and bottom are staff
    // positions, counted in steps from the middle line.
    struct Expect {
        uint8_t type;
        bool down;
        int8_t heads, pixels;
        int16_t top, bottom;
    };
    std::vector<Expect> stems; // ascending value type
    std::vector<bool> shifted; // per note, ascending pitch
};

TEST(Stems, OfChords) {
    // In these cases an up stem ends 7 steps above its highest head and a down stem 7 below its
    // lowest. C4 E4 G4 lie at -6, -4 and -2, so the stem runs from -6 to 5; D5 F5 lie at 2 and 4,
    // so it runs from 4 to -5.
    const StemCase cases[] = {
        {"C4 E4 G4 quarters: up at the lowest head's right edge",
         chord({{60, 480}, {64, 480}, {67, 480}}),
         {{quarter, false, 1, -1, 5, -6}},
         {false, false, false}},
        {"D5 F5: down at the left edge",
         chord({{74, 480}, {77, 480}}),
         {{quarter, true, 0, 0, 4, -5}},
         {false, false}},
        {"A5 B5: down, between the columns of a second",
         chord({{81, 480}, {83, 480}}),
         {{quarter, true, 1, 0, 7, -1}},
         {false, false}},
        {"B4 C5: not every head above the middle line, so up",
         chord({{71, 480}, {72, 480}}),
         {{quarter, false, 1, -1, 8, 0}},
         {false, false}},
        {"half C4 under quarter G4: apart, nothing shifted",
         chord({{60, 960}, {67, 480}}),
         {{quarter, false, 1, -1, 5, -2}, {half, true, 0, 0, -6, -13}},
         {false, false}},
        {"quarters C4 G4 around half E4: the quarters shift left",
         chord({{60, 480}, {64, 960}, {67, 480}}),
         {{quarter, true, -1, 0, -2, -13}, {half, false, 1, -1, 3, -4}},
         {true, false, true}},
        {"eighth C4, quarter E4, half G4: three stems",
         chord({{60, 240}, {64, 480}, {67, 960}}),
         {{eighth, true, 1, -1, -6, -13},
          {quarter, true, -1, 0, -4, -11},
          {half, false, 1, -1, 5, -2}},
         {false, true, false}},
        {"four values: no stems",
         chord({{60, 240}, {64, 480}, {67, 960}, {71, 120}}),
         {},
         {false, false, false, false}},
        {"whole notes: no stem", chord({{60, 1920}, {64, 1920}}), {}, {false, false}},
    };
    for (const StemCase& c : cases) {
        // Slots of 120 ticks are as fine as the shortest note in the table, the B4 of the case
        // with four values.
        const Line line = one_bar(c.events, 120);
        const Staff& s = line.treble;
        // Fatal, because the loop below indexes both lists by the same count.
        ASSERT_EQ(s.stems.size(), c.stems.size()) << c.what;
        for (size_t i = 0; i < c.stems.size(); ++i) {
            const Stem& st = s.stems[i];
            EXPECT_EQ(st.type, c.stems[i].type) << c.what << " stem " << i;
            EXPECT_EQ(st.down, c.stems[i].down) << c.what << " stem " << i;
            EXPECT_EQ(st.heads, c.stems[i].heads) << c.what << " stem " << i;
            EXPECT_EQ(st.pixels, c.stems[i].pixels) << c.what << " stem " << i;
            EXPECT_EQ(st.top, c.stems[i].top) << c.what << " stem " << i;
            EXPECT_EQ(st.bottom, c.stems[i].bottom) << c.what << " stem " << i;
        }
        ASSERT_EQ(s.notes.size(), c.shifted.size()) << c.what;
        for (size_t i = 0; i < c.shifted.size(); ++i)
            EXPECT_EQ(s.notes[i].shifted, c.shifted[i]) << c.what << " note " << i;
    }
}

// Each free end is first 7 steps below its own head. Sharing the lower one stretches the A5 stem
// from 7 steps to 11, from position 6 down to -5.
TEST(Beams, TwoDownEighthsInABeatShareTheLowerEnd) {
    // D5 and A5: free ends at positions -5 and -1; both stems end at -5.
    const Line line = one_bar(track_of({N{0, 240, 74}, N{240, 240, 81}}), 240);
    const Staff& s = line.treble;
    ASSERT_EQ(s.stems.size(), 2u);
    ASSERT_EQ(s.beams.size(), 1u);
    const Beam& b = s.beams[0];
    // from and to are indices into the staff's stems, not slots or ticks.
    EXPECT_EQ(b.from, 0u);
    EXPECT_EQ(b.to, 1u);
    EXPECT_TRUE(b.down);
    EXPECT_EQ(b.line, -5);
    EXPECT_EQ(b.full_lines(), 1);
    EXPECT_TRUE(b.partial_start);
    EXPECT_TRUE(b.partial_end);
    for (const Stem& st : s.stems) {
        EXPECT_TRUE(st.beamed);
        EXPECT_EQ(st.bottom, -5);
        // 0 means no flag is drawn, since the beam takes its place.
        EXPECT_EQ(st.flag_glyph(), 0);
    }
}

TEST(Beams, ALoneEighthKeepsItsFlag) {
    // An eighth on beat 1 and another on beat 2: no partner within either beat.
    const Line line = one_bar(track_of({N{0, 240, 67}, N{480, 240, 74}}), 240);
    const Staff& s = line.treble;
    EXPECT_TRUE(s.beams.empty());
    ASSERT_EQ(s.stems.size(), 2u);
    EXPECT_EQ(s.stems[0].flag_glyph(), 37); // up
    EXPECT_EQ(s.stems[1].flag_glyph(), 60); // down
    // With beaming off, a pair in one beat keeps both flags too.
    LineOptions o;
    // Built by hand because one_bar sets only the resolution and leaves beaming at its default.
    o.resolution = 240;
    o.beaming = false;
    const std::vector<Event> pair = track_of({N{0, 240, 74}, N{240, 240, 81}});
    const MeterMap m = meter(4, 4);
    const Line plain = build_line(TrackSource{pair, &m, P, 0}, 1, 1, o);
    EXPECT_TRUE(plain.treble.beams.empty());
    EXPECT_EQ(plain.treble.stems[1].flag_glyph(), 60);
}

TEST(Beams, FourSixteenthsChainWithPartialsAtTheEnds) {
    const Line line =
        one_bar(track_of({N{0, 120, 72}, N{120, 120, 74}, N{240, 120, 76}, N{360, 120, 77}}), 120);
    const Staff& s = line.treble;
    // Each beam joins two neighbouring stems, so four stems need three beams. Only the first has a
    // partial start and only the last a partial end; the inner joins have neither.
    ASSERT_EQ(s.beams.size(), 3u);
    EXPECT_TRUE(s.beams[0].partial_start);
    EXPECT_FALSE(s.beams[0].partial_end);
    EXPECT_FALSE(s.beams[1].partial_start);
    EXPECT_FALSE(s.beams[1].partial_end);
    EXPECT_TRUE(s.beams[2].partial_end);
    // C5 ends lowest (-6): every stem and beam of the group lies there.
    for (const Beam& b : s.beams) {
        EXPECT_EQ(b.full_lines(), 2);
        EXPECT_EQ(b.line, -6);
    }
    for (const Stem& st : s.stems) EXPECT_EQ(st.bottom, -6);
}

TEST(Beams, ALonePartnerIsTurned) {
    // D5 (down) then G4 (up) in one beat: G4's stem turns down to join the beam.
    const Line line = one_bar(track_of({N{0, 240, 74}, N{240, 240, 67}}), 240);
    const Staff& s = line.treble;
    ASSERT_EQ(s.beams.size(), 1u);
    const Stem& turned = s.stems[1];
    EXPECT_TRUE(turned.down);
    EXPECT_EQ(turned.heads, 0); // from the right edge to the left edge
    EXPECT_EQ(turned.pixels, -1);
    // The turned stem starts at G4's own position, -2, and ends 7 steps lower at -9. D5 alone
    // would end at -5, so its stem is lengthened to reach the same line.
    EXPECT_EQ(turned.top, -2);
    EXPECT_EQ(turned.bottom, -9);
    EXPECT_EQ(s.stems[0].bottom, -9);
    EXPECT_EQ(s.beams[0].line, -9);
}

// 360 and 120 ticks fill one beat of 480, so the two notes are beamed although their values
// differ.
TEST(Beams, DottedEighthAndSixteenth) {
    const Line line = one_bar(track_of({N{0, 360, 72}, N{360, 120, 74}}), 120);
    const Staff& s = line.treble;
    ASSERT_EQ(s.beams.size(), 1u);
    EXPECT_EQ(s.beams[0].start_type, eighth);
    EXPECT_EQ(s.beams[0].end_type, sixteenth);
    // Only the lines that both ends have run the full length: the eighth has one and the sixteenth
    // two, which leaves one. The dot is kept on the stem and does not change the beam's start
    // type.
    EXPECT_EQ(s.beams[0].full_lines(), 1);
    EXPECT_TRUE(s.stems[0].dotted);
}

} // namespace
} // namespace virella::score

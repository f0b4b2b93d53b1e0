// Insert time and Delete time on small songs in 4/4 at 480 ticks per beat (a bar is 1920).
#include "editing/time_shift.h"

#include "editing/edit_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace virella::editing {
namespace {

constexpr uint32_t kBar = 1920;
constexpr uint32_t bar(uint32_t n) {
    return (n - 1) * kBar;
}

Event on(uint32_t t, uint8_t key = 60) {
    return Event{0x90, t, key, 100, 0};
}
Event off(uint32_t t, uint8_t key = 60) {
    return Event{0x80, t, key, 0, 0};
}
Event end(uint32_t t) {
    return Event{DATA_END, t, 0, 0, 0};
}

// Includes the end marker, so a comparison also catches a track whose length changed wrongly.
std::vector<uint32_t> times(const Song& s, int track) {
    std::vector<uint32_t> out;
    for (const Event& e : s.patinfo[size_t(track)].events) out.push_back(e.time);
    return out;
}

struct TimeShiftTest : ::testing::Test {
    void SetUp() override {
        // The bar length in this file is 4 x 480 ticks; with another resolution the expected times
        // would not fall on the song's bars.
        ASSERT_EQ(song.songinfo.resolution, 480);
        song.trkinfo[0].selected = 1;
    }
    // Both ends are inclusive, hence the "- 1" after a bar's start in the tests.
    void mark(uint32_t from, uint32_t to) { state.regions.add(from, to); }
    Song song;
    EditState state;
};

TEST_F(TimeShiftTest, InsertAtBarFiveMovesLaterEventsOneBarAndANoteSpanningItKeepsItsEnd) {
    // A note in bar 3, one from bar 4 beat 4 that ends inside bar 5, one exactly at bar 5 and
    // one in bar 6; track 2 is not selected.
    song.patinfo[0].events = {
        on(bar(3)),     off(bar(3) + 240),     on(bar(5) - 480, 62), off(bar(5) + 480, 62),
        on(bar(5), 64), off(bar(5) + 100, 64), on(bar(6)),           off(bar(6) + 200),
        end(bar(7))};
    song.patinfo[1].events = {on(bar(6)), off(bar(6) + 10), end(bar(7))};
    mark(bar(5), bar(6) - 1);
    bool changed = false;
    ASSERT_EQ(insert_time(song, state.regions, &changed), Msg::none);
    EXPECT_TRUE(changed);
    // The span is one bar, 1920 ticks. What starts before bar 5 stays, including the note-off at
    // bar 5 + 480 that belongs to a note from bar 4. The note exactly at bar 5 does move, and the
    // end marker goes from bar 7 to 8.
    const std::vector<uint32_t> expected = {bar(3),       bar(3) + 240, bar(5) - 480,
                                            bar(5) + 480, bar(6),       bar(6) + 100,
                                            bar(7),       bar(7) + 200, bar(8)};
    EXPECT_EQ(times(song, 0), expected);
    EXPECT_EQ(times(song, 1), (std::vector<uint32_t>{bar(6), bar(6) + 10, bar(7)}));
}

TEST_F(TimeShiftTest, WithNoRegionInsertChangesNothing) {
    song.patinfo[0].events = {on(bar(2)), off(bar(2) + 5), end(bar(3))};
    const std::vector<uint32_t> before = times(song, 0);
    // Starts as true, so the check below proves that the call itself writes false.
    bool changed = true;
    EXPECT_EQ(insert_time(song, state.regions, &changed), Msg::none);
    EXPECT_FALSE(changed);
    EXPECT_EQ(times(song, 0), before);
    // With no region there is no span at all, which is different from a span of length 0.
    EXPECT_FALSE(shift_span(song, state.regions));
}

// A region open to the end of the song reaches to the song's last end marker: its length is
// not 0xFFFFFFFF - start + 1 (which wraps to "start ticks earlier").
TEST_F(TimeShiftTest, MarkToEndIsConfinedToTheSong) {
    song.patinfo[0].events = {on(bar(2)), off(bar(2) + 5), on(bar(6)), off(bar(6) + 5),
                              end(bar(7))};
    // The unselected track has the latest end marker, and it still sets the song's end: the span
    // is measured to bar 9, four bars, not to bar 7 where the edited track ends. So the note of
    // bar 6 moves to bar 10.
    song.patinfo[2].events = {on(bar(1)), off(bar(1) + 5), end(bar(9))}; // the song ends at bar 9
    mark(bar(5), kSongEnd);
    const auto span = shift_span(song, state.regions);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->start, bar(5));
    EXPECT_EQ(span->length, bar(9) - bar(5));
    ASSERT_EQ(insert_time(song, state.regions), Msg::none);
    EXPECT_EQ(times(song, 0),
              (std::vector<uint32_t>{bar(2), bar(2) + 5, bar(10), bar(10) + 5, bar(11)}));
}

TEST_F(TimeShiftTest, MarkToEndPastTheSongsEndDoesNothing) {
    song.patinfo[0].events = {on(bar(2)), off(bar(2) + 5), end(bar(3))};
    // The region begins after the end at bar 3, so nothing of the song lies inside it to give a
    // length. The call succeeds without marking a change.
    mark(bar(5), kSongEnd);
    const std::vector<uint32_t> before = times(song, 0);
    bool changed = true;
    EXPECT_EQ(insert_time(song, state.regions, &changed), Msg::none);
    EXPECT_FALSE(changed);
    EXPECT_EQ(times(song, 0), before);
}

TEST_F(TimeShiftTest, AnInsertThatWouldPassTheLargestTimeIsRefusedAndChangesNothing) {
    const uint32_t late = 0xFFFFF800u;
    song.patinfo[0].events = {on(bar(1)), off(bar(1) + 5), on(late), off(late + 10),
                              end(late + 20)};
    mark(bar(1), bar(2) - 1);
    // The early note lies within reach of a normal shift, so comparing all the times shows that a
    // refused insert moves no part of the track.
    const std::vector<uint32_t> before = times(song, 0);
    EXPECT_EQ(insert_time(song, state.regions), Msg::out_of_range);
    EXPECT_EQ(times(song, 0), before);
}

TEST_F(TimeShiftTest, DeleteTimeClearsTheBarAndMovesLaterEventsBackABar) {
    // The events are listed note by note rather than by time: the note from bar 4 ends at bar 6 +
    // 50, after the bar that is deleted.
    song.patinfo[0].events = {on(bar(4) + 100, 62), off(bar(6) + 50, 62), on(bar(5) + 10),
                              off(bar(5) + 20),     on(bar(7)),           off(bar(7) + 30),
                              end(bar(8))};
    song.patinfo[1].events = {on(bar(7)), off(bar(7) + 30), end(bar(8))};
    mark(bar(5), bar(6) - 1);
    ASSERT_EQ(delete_time(song, state.scope()), Msg::none);
    // The note from bar 4 keeps its end (in bar 6); the bar-5 note is gone; bar 7 went to 6.
    EXPECT_EQ(times(song, 0),
              (std::vector<uint32_t>{bar(4) + 100, bar(6), bar(6) + 30, bar(6) + 50, bar(7)}));
    EXPECT_EQ(times(song, 1), (std::vector<uint32_t>{bar(7), bar(7) + 30, bar(8)}));
}

TEST_F(TimeShiftTest, DeleteTimeToTheEndClearsFromTheStartAndNothingWraps) {
    song.patinfo[0].events = {on(bar(2)), off(bar(2) + 5), on(bar(6)), off(bar(6) + 5),
                              end(bar(7))};
    mark(bar(5), kSongEnd);
    ASSERT_EQ(delete_time(song, state.scope()), Msg::none);
    // The two events in bar 6 are gone, and the end marker falls back to bar 3, the first bar line
    // after the last event left.
    EXPECT_EQ(times(song, 0), (std::vector<uint32_t>{bar(2), bar(2) + 5, bar(3)}));
}

TEST_F(TimeShiftTest, DeleteTimeWithNoRegionClearsTheSelectedTracksAndMovesNothing) {
    song.patinfo[0].events = {on(bar(2)), off(bar(2) + 5), end(bar(3))};
    song.patinfo[1].events = {on(bar(2)), off(bar(2) + 5), end(bar(3))};
    ASSERT_EQ(delete_time(song, state.scope()), Msg::none);
    // Just the end marker is left on the selected track. With no region, deleting applies to the
    // whole track, whereas inserting does nothing.
    EXPECT_EQ(song.patinfo[0].events.size(), 1u);
    EXPECT_EQ(song.patinfo[1].events.size(), 3u);
}

} // namespace
} // namespace virella::editing

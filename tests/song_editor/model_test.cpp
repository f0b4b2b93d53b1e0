// The bars a track's cells show, the cell fills of a laid-out view and the bookmark list, on
// small songs in 4/4 at 480 ticks per beat (a bar is 1920), without Qt.
#include "editing/regions.h"
#include "song_editor/bar_index.h"
#include "song_editor/bookmarks.h"
#include "song_editor/editor_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace virella::song_editor {
namespace {

// Bars count from 1 and ticks from 0, so bar(1) is 0 and bar(3) is 3840.
constexpr uint32_t bar(uint32_t n) {
    return (n - 1) * 1920;
}
// The velocity can be set because a MIDI note-on with velocity 0 acts as a note-off, and the index
// must not count it as a start.
Event note_on(uint32_t t, uint8_t velocity = 100) {
    return Event{0x90, t, 60, velocity, 0};
}
Event note_off(uint32_t t) {
    return Event{0x80, t, 60, 0, 0};
}
Event end_at(uint32_t t) {
    return Event{DATA_END, t, 0, 0, 0};
}

// A row of the table: set_up edits a fresh song, track counts from 0, and bars lists the expected
// bar numbers, counted from 1, in ascending order.
struct BarCase {
    const char* what;
    std::function<void(Song&)> set_up;
    int track;
    std::vector<uint32_t> bars;
};

TEST(BarIndex, BarsOfTheCellsFollowNotesMuteAndLinks) {
    const BarCase cases[] = {
        {"one note in bar 3",
         [](Song& s) {
             s.patinfo[0].events = {note_on(bar(3) + 5), note_off(bar(3) + 9), end_at(bar(4))};
         },
         0,
         {3}},
        {"a note-on of velocity 0 and a controller start nothing",
         [](Song& s) {
             s.patinfo[0].events = {note_on(bar(2), 0), Event{0xB0, bar(3), 7, 100, 0},
                                    end_at(bar(4))};
         },
         0,
         {}},
        {"the last tick of a bar is in it, the next bar's first tick is not",
         [](Song& s) {
             // Tick 1919 still belongs to bar 1 although the note goes on into bar 2, and tick
             // 5760 is the first of bar 4. A bar is credited where a note starts, not where it
             // sounds.
             s.patinfo[0].events = {note_on(bar(2) - 1), note_off(bar(2) + 1), note_on(bar(4)),
                                    note_off(bar(4) + 1), end_at(bar(5))};
         },
         0,
         {1, 4}},
        {"a muted track shows nothing",
         [](Song& s) {
             s.patinfo[0].events = {note_on(bar(3)), note_off(bar(3) + 9), end_at(bar(4))};
             s.trkinfo[0].play_status = 2;
         },
         0,
         {}},
        {"a link track plays track 5 twice, the second after the first one's end",
         [](Song& s) {
             // The end marker at bar 3 makes track 5 3840 ticks long, so its second pass begins
             // there and repeats the note in bar 3.
             s.patinfo[4].events = {note_on(bar(1)), note_off(bar(1) + 9), end_at(bar(3))};
             // The link track also has a note of its own in bar 7. In link mode it must not count,
             // and the loop over bars 1 to 8 covers that bar too.
             s.patinfo[1].events = {note_on(bar(7)), note_off(bar(7) + 9), end_at(bar(8))};
             s.trkinfo[1].mode = 2;
             s.trkinfo[1].links[0] = 5, s.trkinfo[1].links[1] = 5, s.trkinfo[1].links[2] = 0;
         },
         1,
         {1, 3}},
    };
    for (const BarCase& c : cases) {
        Song song;
        c.set_up(song);
        BarIndex index;
        index.rebuild(song);
        EXPECT_EQ(index.bars(c.track), c.bars) << c.what;
        // Asks the same question bar by bar, so the list and the single lookup cannot disagree
        // unnoticed.
        for (uint32_t b = 1; b <= 8; ++b)
            EXPECT_EQ(index.starts_note(c.track, b),
                      std::find(c.bars.begin(), c.bars.end(), b) != c.bars.end())
                << c.what << " bar " << b;
    }
}

TEST(EditorLayout, MarkedBarsOfASelectedTrackShadeAroundItsNote) {
    Song song;
    song.patinfo[0].events = {note_on(bar(3)), note_off(bar(3) + 9), end_at(bar(4))};
    // The second track has the same notes but is not selected, so a difference between the two
    // rows comes from the selection.
    song.patinfo[1].events = song.patinfo[0].events;
    song.trkinfo[0].selected = 1;
    BarIndex index;
    index.rebuild(song);
    editing::RegionList regions;
    EditorLayout l;
    // The caller chooses the part of the song in view; lay_out fills in the cells for it and is
    // called again on the same object after the regions change.
    l.first_bar = 1, l.top = 0, l.bars = 6, l.rows = 2;
    // With no region marked every bar counts as marked (Mark All).
    lay_out(l, song, index, regions);
    const std::vector<Fill> all = {Fill::light, Fill::light, Fill::black,
                                   Fill::light, Fill::light, Fill::light};
    for (int j = 0; j < 6; ++j) EXPECT_EQ(l.at(0, j), all[size_t(j)]) << "no region, bar " << j + 1;
    // A single region anywhere ends the "all bars marked" reading, so bars 1 to 6 lose their
    // shading and the note turns from black to grey.
    regions.add(bar(8), bar(10) - 1); // marked, but outside the view
    lay_out(l, song, index, regions);
    const std::vector<Fill> unmarked = {Fill::white, Fill::white, Fill::grey,
                                        Fill::white, Fill::white, Fill::white};
    for (int j = 0; j < 6; ++j) EXPECT_EQ(l.at(0, j), unmarked[size_t(j)]) << j;
    regions.clear();
    regions.add(bar(2), bar(5) - 1);
    lay_out(l, song, index, regions);
    const std::vector<Fill> marked = {Fill::white, Fill::light, Fill::black,
                                      Fill::light, Fill::white, Fill::white};
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(l.at(0, j), marked[size_t(j)]) << "selected, bar " << j + 1;
        // On a track that is not selected, marked bars look just like unmarked ones, so the
        // earlier list serves again.
        EXPECT_EQ(l.at(1, j), unmarked[size_t(j)]) << "not selected, bar " << j + 1;
    }
    EXPECT_EQ(l.track_texts[0], " 1 ");
    EXPECT_EQ(l.track_selected, (std::vector<uint8_t>{1, 0}));
}

TEST(EditorGeometry, BarsAndRowsShownFollowTheClientSizeWithinTheirLimits) {
    // The first number is the character width: names take 24 x 8 = 192 pixels and a bar 2 x 8 =
    // 16, so a width of 272 shows (272 - 192) / 16 = 5 bars. Even width 0 gives 1 bar.
    const EditorGeometry g{8, 16};
    struct Case {
        int width, bars;
    } widths[] = {
        {0, 1}, {24 * 8 + 16, 1}, {24 * 8 + 5 * 16, 5}, {24 * 8 + 27 * 16, 27}, {4000, 27}};
    for (const Case& c : widths) EXPECT_EQ(g.bars_shown(c.width), c.bars) << c.width;
    // Forty pixels lie above the rows and a row takes 16, so 103 gives 63 / 16 = 3: a row that
    // does not fit completely is not counted. Unlike the bars, the rows may come to 0.
    EXPECT_EQ(g.rows_shown(40 + 3 * 16 + 15), 3);
    EXPECT_EQ(g.rows_shown(10), 0);
    EXPECT_EQ(g.rows_shown(100000), 64);
}

TEST(Bookmarks, AddedAndEditedBookmarksStayInTimeOrder) {
    Song song;
    ASSERT_TRUE(add_bookmark(song, make_bookmark("verse", bar(5))));
    ASSERT_TRUE(add_bookmark(song, make_bookmark("intro", bar(1))));
    int at = -1;
    // The optional last argument receives the index at which the bookmark ended up.
    ASSERT_TRUE(add_bookmark(song, make_bookmark("chorus", bar(9)), &at));
    EXPECT_EQ(at, 2);
    auto names = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < song.bookmark_count; ++i)
            out.push_back(bookmark_name(song.bookmarks[size_t(i)]));
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"intro", "verse", "chorus"}));
    // The first one edited to a later time goes to its place, not to the end of the list.
    ASSERT_TRUE(replace_bookmark(song, 0, make_bookmark("intro", bar(7)), &at));
    // Bar 7 falls between "verse" at bar 5 and "chorus" at bar 9, so the edited bookmark gets
    // index 1 and its old index no longer refers to it.
    EXPECT_EQ(at, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"verse", "intro", "chorus"}));
    // Returns the index of the bookmark found in the span, or -1 if there is none.
    EXPECT_EQ(bookmark_in(song, bar(7), bar(8)), 1);
    EXPECT_EQ(bookmark_in(song, bar(2), bar(3)), -1);
    // Bars and beats are printed from 1 and ticks from 0, so the first tick of bar 7 reads
    // 7:01:000.
    EXPECT_EQ(bookmark_line(song, song.bookmarks[1]), "  7:01:000\tintro");
    ASSERT_TRUE(remove_bookmark(song, 0));
    EXPECT_EQ(names(), (std::vector<std::string>{"intro", "chorus"}));
    // Two bookmarks are left, so index 2 is one past the last and must be refused.
    EXPECT_FALSE(remove_bookmark(song, 2));
}

TEST(Bookmarks, AtMostAHundredAndNamesOfTwentyCharacters) {
    Song song;
    // The times fall from 100 to 1, so each new bookmark belongs in front of the others; appending
    // would fail the order check below.
    for (int i = 0; i < kMaxBookmarks; ++i)
        ASSERT_TRUE(add_bookmark(song, make_bookmark("b", uint32_t(100 - i))));
    EXPECT_FALSE(add_bookmark(song, make_bookmark("one too many", 0)));
    EXPECT_EQ(song.bookmark_count, kMaxBookmarks);
    for (int i = 1; i < kMaxBookmarks; ++i)
        EXPECT_LE(song.bookmarks[size_t(i - 1)].time, song.bookmarks[size_t(i)].time);
    EXPECT_EQ(bookmark_name(make_bookmark("abcdefghijklmnopqrstuvwxyz", 0)),
              "abcdefghijklmnopqrst");
}

} // namespace
} // namespace virella::song_editor

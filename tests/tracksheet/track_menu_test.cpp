// The Track menu through the frame's commands: each edit under its undo label, and the
// questions and refusals that keep data from being lost.
#include "sheet_fixture.h"

#include <QFile>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace virella::test {
namespace {

// Gives each channel, counted from 1, a note-on and a note-off 50 ticks later, `step` ticks after
// the one before. Channels {3, 10, 3} with step 1000 give 0x92 at 0, 0x99 at 1000, 0x92 at 2000
// and the end marker at 3000, seven events in all.
std::vector<Event> notes_on(std::initializer_list<uint8_t> channels, uint32_t step = 100) {
    std::vector<Event> v;
    uint32_t t = 0;
    for (uint8_t ch : channels) {
        v.push_back(Event{uint8_t(0x90 | (ch - 1)), t, 60, 100, 0});
        v.push_back(Event{uint8_t(0x80 | (ch - 1)), t + 50, 60, 0, 0});
        t += step;
    }
    v.push_back(Event{DATA_END, t, 0, 0, 0});
    return v;
}

// Sets the selection and the current track together, so a command finds the same track whichever
// of the two it goes by.
void select_only(Song& s, int track) {
    for (TrkInfo& t : s.trkinfo) t.selected = 0;
    s.trkinfo[size_t(track)].selected = 1;
    s.current_track = track;
}

TEST_F(SheetTest, SeparateChannelsFillsTheNextFreeTracksAndIsUndoable) {
    open_window();
    set_up([](Song& s) {
        replace_track_events(s, 0, notes_on({3, 10, 3}, 1000));
        select_only(s, 0);
    });
    // The queued answer is the track number, counted from 0, that the track dialog returns; here
    // it is the first destination.
    dialogs_.tracks = {19};
    ASSERT_TRUE(frame_->command(510));
    EXPECT_EQ(dialogs_.preselected, std::vector<int>{0});
    EXPECT_TRUE(presenter_.shown.empty()) << "free destinations need no question";
    EXPECT_STREQ(song().trkinfo[19].name, "Channel 3");
    EXPECT_STREQ(song().trkinfo[20].name, "Channel 10");
    // Channel 3 has two notes, four events and an end marker; channel 10 has one note and an end
    // marker.
    EXPECT_EQ(song().patinfo[19].num_events(), 5u);
    EXPECT_EQ(song().patinfo[20].num_events(), 3u);
    // The ends sit on bar lines (1920 ticks a bar here).
    EXPECT_EQ(song().patinfo[19].end_time() % 1920, 0u);
    // Channel 10's last event is at 1050 and rounds up to one bar. Channel 3's is at 2050, so its
    // track ends at 3840.
    EXPECT_EQ(song().patinfo[20].end_time(), 1920u);
    EXPECT_TRUE(song().patinfo[21].empty());
    EXPECT_TRUE(song().changed);
    EXPECT_EQ(labels, std::vector<std::string>{"Separate"});
}

TEST_F(SheetTest, SeparateAsksBeforeItOverwritesATrackInUse) {
    open_window();
    set_up([](Song& s) {
        replace_track_events(s, 0, notes_on({1, 2}));
        replace_track_events(s, 5, notes_on({7}));
        select_only(s, 0);
    });
    // Two channels need tracks 4 and 5. The chosen track 4 is free and only the second destination
    // is in use, so the question must come from looking at the whole range.
    dialogs_.tracks = {4};
    presenter_.answers = {answer_no};
    ASSERT_TRUE(frame_->command(510));
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].text,
              "One or more destination tracks are in use. Do wish to continue?");
    EXPECT_EQ(song().patinfo[5].events.front().status, 0x96) << "No keeps the track";
    EXPECT_TRUE(labels.empty());
}

TEST_F(SheetTest, StripEventsOfNotesOnChannelFiveRemovesOnlyThose) {
    open_window();
    set_up([](Song& s) {
        replace_track_events(s, 0, notes_on({5, 4, 5}));
        replace_track_events(s, 1, notes_on({5}));
        // Both tracks are stripped by one command, and a single "Strip" label is expected below:
        // the edit is one undo step however many tracks it touches.
        s.trkinfo[0].selected = 1, s.trkinfo[1].selected = 1;
    });
    dialogs_.strips = {StripChoice{StripKind::note, 5}};
    ASSERT_TRUE(frame_->command(511));
    // What stays is the note-on and note-off of channel 4, statuses 0x93 and 0x83, and the end
    // marker.
    ASSERT_EQ(song().patinfo[0].num_events(), 3u);
    EXPECT_EQ(song().patinfo[0].events[0].status, 0x93);
    EXPECT_EQ(song().patinfo[0].events[1].status, 0x83);
    // This track held nothing but channel 5, so it counts as empty afterwards.
    EXPECT_TRUE(song().patinfo[1].empty());
    EXPECT_EQ(labels, std::vector<std::string>{"Strip"});
    // The choice is offered again next time.
    dialogs_.strips = {std::nullopt};
    ASSERT_TRUE(frame_->command(511));
    // strip_last holds the choice the dialog was opened with. The nullopt above cancels this
    // second run, so the values come from the first one.
    EXPECT_EQ(int(dialogs_.strip_last.kind), int(StripKind::note));
    EXPECT_EQ(dialogs_.strip_last.channel, 5);
}

TEST_F(SheetTest, LinksStartingWithZeroGiveMessage116AndChangeNothing) {
    open_window();
    set_up([](Song& s) { select_only(s, 2); });
    // A list made without a track starts with its closing 0, which is the case the command
    // refuses.
    LinksList zero;
    dialogs_.link_lists = {zero};
    ASSERT_TRUE(frame_->command(504));
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].text,
              "Zero not allowed in first position. Please specify a track.");
    EXPECT_EQ(song().trkinfo[2].links[0], 3);
    EXPECT_FALSE(song().changed);
    LinksList two = LinksList::from(song().trkinfo[2]);
    two.insert(1, 9);
    dialogs_.link_lists = {two};
    ASSERT_TRUE(frame_->command(504));
    EXPECT_EQ(song().trkinfo[2].links[1], 9);
    EXPECT_EQ(song().trkinfo[2].links[2], 0);
    EXPECT_TRUE(song().changed);
    EXPECT_EQ(labels, std::vector<std::string>{"Links"});
}

TEST_F(SheetTest, TrackCommandsOfOneTrackRefuseSeveralSelected) {
    open_window();
    set_up([](Song& s) { s.trkinfo[0].selected = 1, s.trkinfo[1].selected = 1; });
    for (uint16_t id : {504, 505, 506, 510}) {
        // Emptied on each round, so the count of one below belongs to this command alone.
        presenter_.shown.clear();
        ASSERT_TRUE(frame_->command(id));
        ASSERT_EQ(presenter_.shown.size(), 1u) << id;
        EXPECT_EQ(presenter_.shown[0].text, "Only one track can be selected.") << id;
    }
    // The refusal comes before the track dialog, which would have recorded a preselected track.
    EXPECT_TRUE(dialogs_.preselected.empty());
}

TEST_F(SheetTest, CopyOntoATrackWithEventsAsksAndIsUndoable) {
    open_window();
    set_up([](Song& s) {
        replace_track_events(s, 0, notes_on({1, 1}));
        std::strcpy(s.trkinfo[0].name, "Piano");
        replace_track_events(s, 3, notes_on({2}));
        select_only(s, 0);
    });
    // One answer for each of the next two runs: the first is stopped by the No, the second goes
    // through.
    dialogs_.tracks = {3, 3};
    presenter_.answers = {answer_no};
    ASSERT_TRUE(frame_->command(505));
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(song().patinfo[3].events.front().status, 0x91) << "No keeps the destination";
    EXPECT_TRUE(labels.empty());
    presenter_.answers = {answer_yes};
    ASSERT_TRUE(frame_->command(505));
    // Two notes of two events and the end marker replace the old contents; nothing of channel 2 is
    // mixed in as a merge would do.
    EXPECT_EQ(song().patinfo[3].num_events(), 5u);
    EXPECT_STREQ(song().trkinfo[3].name, "Piano");
    EXPECT_FALSE(song().trkinfo[3].selected);
    // The run answered with No recorded no step, so the list holds one label after two commands.
    EXPECT_EQ(labels, std::vector<std::string>{"Copy"});
    // An empty destination takes the copy without a question.
    presenter_.shown.clear();
    dialogs_.tracks = {9};
    ASSERT_TRUE(frame_->command(505));
    EXPECT_TRUE(presenter_.shown.empty());
    EXPECT_EQ(song().patinfo[9].num_events(), 5u);
}

TEST_F(SheetTest, MergeRefusesAResultOverTheEventLimitWithMessage15) {
    open_window();
    set_up([](Song& s) {
        replace_track_events(s, 0, notes_on({1}));
        // The note-ons and the end marker added to them fill the track to the limit, so even the
        // single note of track 0 is too much.
        replace_track_events(s, 1, std::vector<Event>(kMaxEvents - 1, Event{0x90, 0, 60, 1, 0}));
        select_only(s, 0);
    });
    dialogs_.tracks = {1};
    ASSERT_TRUE(frame_->command(506));
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].text, "Too many events.");
    EXPECT_EQ(song().patinfo[1].num_events(), kMaxEvents);
    EXPECT_FALSE(song().changed);
    // The same source goes into an empty track without trouble, which shows that the refusal
    // depended on the destination's size. The result is two events and an end marker.
    dialogs_.tracks = {2};
    ASSERT_TRUE(frame_->command(506));
    EXPECT_EQ(song().patinfo[2].num_events(), 3u);
    EXPECT_EQ(labels, std::vector<std::string>{"Merge"});
}

TEST_F(SheetTest, MuteMapsAre128BytesAndAShortFileSetsWhatItHolds) {
    open_window();
    set_up([](Song& s) {
        s.trkinfo[0].play_status = 1;
        s.trkinfo[1].play_status = 2;
        s.trkinfo[2].play_status = 0;
    });
    const std::string map = path("song.mut");
    dialogs_.files = {QString::fromStdString(map)};
    ASSERT_TRUE(frame_->command(508));
    std::ifstream in(map, std::ios::binary);
    // Stream buffer iterators read the raw bytes; formatted reading would skip those that count as
    // white space.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 128u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[5], 0);
    EXPECT_FALSE(song().changed) << "saving a map is no edit";

    const std::string shorter = path("short.mut");
    {
        // The enclosing block closes the stream, so the six bytes are written out before command
        // 509 reads the file.
        std::ofstream out(shorter, std::ios::binary);
        const char six[] = {2, 0, 2, 0, 0, 0};
        out.write(six, 6);
    }
    // With 1 in each track, the three entries 2, 2 and 0 show as changes and the fourth track
    // shows that nothing went past them.
    set_up([](Song& s) {
        for (TrkInfo& t : s.trkinfo) t.play_status = 1;
    });
    dialogs_.files = {QString::fromStdString(shorter)};
    ASSERT_TRUE(frame_->command(509));
    EXPECT_EQ(song().trkinfo[0].play_status, 2);
    EXPECT_EQ(song().trkinfo[1].play_status, 2);
    EXPECT_EQ(song().trkinfo[2].play_status, 0);
    EXPECT_EQ(song().trkinfo[3].play_status, 1);
    EXPECT_TRUE(song().changed) << "the statuses decide what plays: the song changed";
    EXPECT_EQ(sheet().layout().visible[0].cells[col_status], " Mute   ");
}

TEST_F(SheetTest, EraseAndKillAskFirst) {
    open_window();
    set_up([](Song& s) {
        replace_track_events(s, 0, notes_on({1}));
        std::strcpy(s.trkinfo[0].name, "Keep");
        s.trkinfo[0].patch = 7;
        select_only(s, 0);
    });
    presenter_.answers = {answer_no};
    ASSERT_TRUE(frame_->command(501));
    EXPECT_EQ(presenter_.shown.back().text, "Are You Sure?");
    EXPECT_EQ(presenter_.shown.back().title, "Warning");
    EXPECT_FALSE(song().patinfo[0].empty());
    presenter_.answers = {answer_yes};
    // Erase removes the events and keeps the track's record; Kill, further down, resets the name
    // and patch too.
    ASSERT_TRUE(frame_->command(501));
    EXPECT_TRUE(song().patinfo[0].empty());
    EXPECT_STREQ(song().trkinfo[0].name, "Keep");
    presenter_.answers = {answer_yes};
    ASSERT_TRUE(frame_->command(502));
    EXPECT_STREQ(song().trkinfo[0].name, "");
    EXPECT_EQ(song().trkinfo[0].patch, 0);
    // The Erase answered with No leaves no label, so three commands give two steps.
    EXPECT_EQ(labels, (std::vector<std::string>{"Erase", "Kill"}));
}

TEST_F(SheetTest, SelectMakesTheChosenTrackTheOnlySelectedOne) {
    open_window();
    set_up([](Song& s) { s.trkinfo[0].selected = 1, s.trkinfo[5].selected = 1; });
    dialogs_.tracks = {12};
    ASSERT_TRUE(frame_->command(507));
    EXPECT_EQ(dialogs_.preselected, std::vector<int>{0}) << "several selected: track 1";
    EXPECT_EQ(song().current_track, 12);
    // Checks the whole sheet, since the old selections on tracks 0 and 5 must go as well. The
    // current track moves along with the selection.
    for (int t = 0; t < 64; ++t) EXPECT_EQ(bool(song().trkinfo[size_t(t)].selected), t == 12) << t;
}

} // namespace
} // namespace virella::test

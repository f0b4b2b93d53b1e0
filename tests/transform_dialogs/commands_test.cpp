// The commands through the menu: a change of the selected tracks that Undo takes back under
// the command's name, and a refusal that shows its message and leaves the song as it was.
#include "track_invariants.h"
#include "transform_fixture.h"

#include <QAction>

namespace virella::test {
namespace {

using editing::test::track_is_tidy;

// Each note-off keeps its distance from its note-on instead of being rounded itself. The note at
// 61 is 59 ticks from 120 and moves there, so its note-off goes from 200 to 259; the note at 330
// moves by 30 to 360, its note-off from 420 to 450.
TEST_F(TransformTest, QuantizeChangesTheSelectedTrackAndUndoTakesItBack) {
    track_1({{0x90, 61, 60, 100}, {0x80, 200, 60, 0}, {0x90, 330, 62, 90}, {0x80, 420, 62, 0}});
    set_up([](Song& s) {
        s.patinfo[1].events = {{0x90, 61, 64, 100}, {0x80, 200, 64, 0}, {DATA_END, 1920, 0, 0}};
    });
    // A copy, because a reference would follow the song and compare the list with itself.
    const std::vector<Event> other = song().patinfo[1].events;
    ASSERT_TRUE(run(207, "QUANTIZE", [&](QDialog& d) {
        set_checked(d, "radio 503", true); // "16": 120 ticks
        set_edit(d, 102, "100");
        set_checked(d, "radio 521", true); // Note Coherent
        click_button(d, 1);
    }));
    const std::vector<Event>& ev = events(0);
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].time, 120u) << "61 lies past the middle of its sixteenth";
    EXPECT_EQ(ev[1].time, 259u) << "the note-off moves with its note-on";
    EXPECT_EQ(ev[2].time, 360u) << "330 lies past the middle of its sixteenth";
    EXPECT_EQ(ev[3].time, 450u);
    EXPECT_TRUE(track_is_tidy(song(), 0));
    EXPECT_EQ(song().patinfo[1].events.size(), other.size());
    EXPECT_EQ(song().patinfo[1].events[0].time, 61u) << "an unselected track stays";
    EXPECT_TRUE(song().changed);
    // The Undo item's text is brought up to date here, before it is read.
    frame_->update_menu_state();
    EXPECT_EQ(frame_->action(200)->text(), "&Undo Quantize\tAlt+Bksp");
    ASSERT_TRUE(frame_->command(200));
    // The events are fetched afresh after Undo, so these checks do not rest on `ev` still
    // referring to the song's current list.
    ASSERT_EQ(events(0).size(), 5u);
    EXPECT_EQ(events(0)[0].time, 61u);
    EXPECT_EQ(events(0)[1].time, 200u);
    EXPECT_EQ(events(0)[2].time, 330u);
    EXPECT_EQ(events(0)[3].time, 420u);
}

TEST_F(TransformTest, TransposeAbove127ShowsMessage1AndChangesNothing) {
    // Only the second note is out of reach: 120 + 12 = 132, while 60 + 12 = 72 would fit. The
    // first note must stay too, because a transposition is done for the whole selection or not at
    // all.
    track_1({{0x90, 0, 60, 100}, {0x80, 100, 60, 0}, {0x90, 200, 120, 100}, {0x80, 300, 120, 0}});
    const std::vector<Event> before = events(0);
    ASSERT_TRUE(run(212, "TRANSPOSE", [&](QDialog& d) {
        set_checked(d, "radio 501", true);
        type_and_ok(d, 101, "12");
    }));
    EXPECT_EQ(messages(),
              std::vector<QString>{"Found note too high to transpose. Data not affected."});
    ASSERT_EQ(events(0).size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(events(0)[i].data1, before[i].data1) << i;
        EXPECT_EQ(events(0)[i].time, before[i].time) << i;
    }
    EXPECT_FALSE(song().changed);
    EXPECT_FALSE(frame_->document().history().can_undo()) << "no undo step stays";
    // Within range the same command goes through, under its own name.
    ASSERT_TRUE(run(212, "TRANSPOSE", [&](QDialog& d) { type_and_ok(d, 101, "7"); }));
    // 120 + 7 = 127, the highest note there is, is still accepted.
    EXPECT_EQ(events(0)[2].data1, 127);
    EXPECT_EQ(events(0)[3].data1, 127);
    EXPECT_EQ(frame_->document().history().undo_label(), "Transpose");
}

TEST_F(TransformTest, EachCommandRecordsItsOwnUndoName) {
    // One command with the dialog it opens, the way to answer it and the undo name expected.
    // Command 212 appears twice because its radio choice decides between "Transpose" and "Set
    // Pitch".
    struct Case {
        uint16_t command;
        const char* dialog; // empty: the command has none
        std::function<void(QDialog&)> answer;
        const char* label;
    };
    auto ok = [](QDialog& d) { click_button(d, 1); };
    const Case cases[] = {
        {207, "QUANTIZE", ok, "Quantize"},
        {214, "SWING", ok, "Swing"},
        {216, "HUMANIZE", ok, "Humanize"},
        {208, "SLIDE", [](QDialog& d) { type_and_ok(d, 101, "1"); }, "Slide"},
        {209, "LENGTH", ok, "Length"},
        {210, "RECHANNEL", [](QDialog& d) { type_and_ok(d, 101, "2"); }, "Rechannel"},
        {211, "", nullptr, "Retrograde"},
        {212, "TRANSPOSE", [](QDialog& d) { type_and_ok(d, 101, "1"); }, "Transpose"},
        {212, "TRANSPOSE",
         [](QDialog& d) {
             set_checked(d, "radio 502", true);
             type_and_ok(d, 102, "A3");
         },
         "Set Pitch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The track is filled again for each case, so no command works on what the one before it
        // left.
        track_1({{0x90, 130, 60, 100}, {0x80, 250, 60, 0}});
        // An empty name has the terminating zero as its first character. Retrograde is run
        // directly, as there is no dialog to wait for and its `answer` is null.
        if (*c.dialog)
            ASSERT_TRUE(run(c.command, c.dialog, c.answer));
        else
            ASSERT_TRUE(frame_->command(c.command));
        EXPECT_EQ(messages(), std::vector<QString>{});
        EXPECT_EQ(frame_->document().history().undo_label(), c.label);
        EXPECT_TRUE(song().changed);
        EXPECT_TRUE(track_is_tidy(song(), 0));
    }
}

TEST_F(TransformTest, CancelDoesNothing) {
    track_1({{0x90, 61, 60, 100}, {0x80, 200, 60, 0}});
    // The first element names std::pair so that the type of the list can be deduced; the bare
    // braces after it could not supply one. The number is then an int, hence the cast below.
    for (auto [command, dialog] : {std::pair{207, "QUANTIZE"},
                                   {214, "SWING"},
                                   {216, "HUMANIZE"},
                                   {208, "SLIDE"},
                                   {209, "LENGTH"},
                                   {210, "RECHANNEL"},
                                   {212, "TRANSPOSE"},
                                   {213, "REMAP"}}) {
        SCOPED_TRACE(dialog);
        ASSERT_TRUE(run(uint16_t(command), dialog, [](QDialog& d) { click_button(d, 2); }));
    }
    // Checked once after the loop: the dialogs share one track, so a change made by any of them
    // would still show here.
    EXPECT_EQ(events(0)[0].time, 61u);
    EXPECT_FALSE(song().changed);
    EXPECT_FALSE(frame_->document().history().can_undo());
}

TEST_F(TransformTest, SwingMakesTheEngineLocateBeforeItNextPlays) {
    track_1({{0x90, 120, 60, 100}, {0x80, 200, 60, 0}});
    // The engine located as it does before it plays; a cancelled Swing leaves it so.
    frame_->engine().locate_and_fill();
    // The flag must be down before the command, or finding it set at the end would prove nothing.
    // The cancelled run then shows that opening the dialog does not raise it.
    ASSERT_FALSE(frame_->engine().run().reposition_pending);
    ASSERT_TRUE(run(214, "SWING", [&](QDialog& d) { click_button(d, 2); }));
    ASSERT_FALSE(frame_->engine().run().reposition_pending);
    ASSERT_TRUE(run(214, "SWING", [&](QDialog& d) {
        set_edit(d, 101, "100");
        click_button(d, 1);
    }));
    // The note has moved from 120 to 160, so this Swing really changed the events, and the engine
    // has to find its position among them again.
    EXPECT_EQ(events(0)[0].time, 160u);
    EXPECT_TRUE(frame_->engine().run().reposition_pending);
}

} // namespace
} // namespace virella::test

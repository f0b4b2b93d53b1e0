// Each dialog shows its event and answers it: untouched it gives the event back as it was,
// edited it gives what was typed; Event Type and the filter answer their choices.
#include "event_dialogs_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

namespace virella::test {
namespace {

// One event put into a dialog, what is typed there, and the event expected at OK. With nothing
// typed, expected equals initial, which proves that showing an event loses nothing.
struct RoundTrip {
    const char* dialog;
    EventFields initial;
    // Field number and text, typed in this order; fields not named keep what the event put there.
    std::vector<std::pair<int, QString>> typed;
    // Kept apart from typed because the controller is a combo box, which the "edit" lookup does
    // not find.
    const char* controller; // typed into the controller list, or nullptr
    EventFields expected;
};

// 480 ticks a quarter, 4/4: bar 3 beat 2 tick 5 is 2 x 1920 + 480 + 5.
const RoundTrip kRoundTrips[] = {
    {"NOTE", {0x92, 1000, 64, 100, 700}, {}, nullptr, {0x92, 1000, 64, 100, 700}},
    {"NOTE",
     {0x90, 0, 60, 64, 480},
     {{101, "3"},
      {102, "2"},
      {103, "5"},
      {104, "d#4"},
      {105, "1"},
      {106, "1"},
      {107, "1"},
      {108, "7"},
      {109, "16"}},
     nullptr,
     {0x9F, 4325, 75, 1, 1920 + 480 + 7}},
    {"CHANAFTTOUCH", {0xD3, 960, 90, 0, 0}, {}, nullptr, {0xD3, 960, 90, 0, 0}},
    {"CHANAFTTOUCH",
     {0xD3, 960, 90, 0, 0},
     {{101, "2"}, {102, "1"}, {103, "0"}, {104, "1"}, {105, "127"}},
     nullptr,
     {0xD0, 1920, 127, 0, 0}},
    {"KEYAFTTOUCH", {0xA5, 100, 61, 9, 0}, {}, nullptr, {0xA5, 100, 61, 9, 0}},
    {"KEYAFTTOUCH",
     {0xA5, 100, 61, 9, 0},
     {{105, "c3"}, {106, "5"}},
     nullptr,
     {0xA5, 100, 60, 5, 0}},
    {"CONTCHANGE", {0xB1, 2000, 3, 17, 0}, {}, nullptr, {0xB1, 2000, 3, 17, 0}},
    {"CONTCHANGE",
     {0xB1, 2000, 3, 17, 0},
     {{104, "10"}, {106, "100"}},
     "volume",
     {0xB9, 2000, 7, 100, 0}},
    {"CONTCHANGE", {0xB0, 0, 0, 0, 0}, {}, "Reset All Controllers", {0xB0, 0, 121, 0, 0}},
    {"PROGCHANGE", {0xC7, 479, 12, 0, 0}, {}, nullptr, {0xC7, 479, 12, 0, 0}},
    {"PROGCHANGE", {0xC7, 479, 12, 0, 0}, {{105, "42"}}, nullptr, {0xC7, 479, 42, 0, 0}},
    {"PITCHBEND", {0xEE, 5, 0x10, 0x50, 0}, {}, nullptr, {0xEE, 5, 0x10, 0x50, 0}},
    {"PITCHBEND", {0xE0, 0, 0, 64, 0}, {{105, "-1"}}, nullptr, {0xE0, 0, 127, 63, 0}},
};

// Typed positions count bars and beats from 1, but durations count from 0: 1, 1, 7 is 1920 + 480 +
// 7 = 2407 ticks. Channels are typed as 1 to 16 and stored as 0 to 15, so 16 turns 0x90 into 0x9F.
// Pitch bend is typed around a centre of 8192: -1 is 8191 = 63 x 128 + 127, which gives data bytes
// 127 and 63.
TEST_F(EventDialogTest, EachDialogAnswersItsEventAsShownOrAsTyped) {
    for (const RoundTrip& r : kRoundTrips) {
        SCOPED_TRACE(std::string(r.dialog) + " " + testing::PrintToString(r.expected));
        const std::optional<EventFields> answer = edit(r.initial, r.dialog, [&](QDialog& d) {
            type_all(d, r.typed);
            if (r.controller) {
                auto* combo = d.findChild<QComboBox*>("combo 105");
                ASSERT_TRUE(combo);
                // Selecting everything first makes the typed name replace the one shown. Names
                // match in any case: "volume" answers controller 7.
                combo->lineEdit()->selectAll();
                QTest::keyClicks(combo->lineEdit(), r.controller);
            }
            click_button(d, 1);
        });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, r.expected);
    }
    // Checked once after the loop: no row may have raised a message box.
    EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(EventDialogTest, TheFieldsShowTheEventInBarsBeatsTicksAndNames) {
    // At 96 ticks a quarter, a 4/4 bar is 384 ticks and a beat is 96.
    song.songinfo.resolution = 96;
    // Bar 2 beat 3 tick 17 at 96 a quarter in 4/4; the duration 1 bar 2 beats 5 ticks.
    const EventFields note{0x94, 384 + 192 + 17, 61, 99, 384 + 192 + 5};
    std::vector<QString> shown;
    edit(note, "NOTE", [&](QDialog& d) {
        for (int id = 101; id <= 109; ++id) shown.push_back(text_of(d, id));
        // Cancel is enough here, as only the shown texts matter and the answer is dropped.
        click_button(d, 2);
    });
    // Time 593 is one whole bar, two whole beats and 17 ticks, shown as 2, 3, 17 because bars and
    // beats count from 1. Duration 581 is shown as 1, 2, 5 because lengths count from 0. The last
    // 5 is the channel of status 0x94.
    EXPECT_EQ(shown, (std::vector<QString>{"2", "3", "17", "C#3", "99", "1", "2", "5", "5"}));
    QString controller;
    edit({0xB0, 0, 64, 127, 0}, "CONTCHANGE", [&](QDialog& d) {
        controller = d.findChild<QComboBox*>("combo 105")->currentText();
        click_button(d, 2);
    });
    EXPECT_EQ(controller, "SUSTAIN PEDAL");
}

TEST_F(EventDialogTest, CancelAnswersNothing) {
    for (const char* name : {"NOTE", "CHANAFTTOUCH", "PITCHBEND"}) {
        SCOPED_TRACE(name);
        // The first letter is enough to tell these three names apart; another name starting with C
        // would need its own status.
        const uint8_t status = name[0] == 'N' ? 0x90 : name[0] == 'C' ? 0xD0 : 0xE0;
        EXPECT_FALSE(edit({status, 0, 1, 2, 3}, name, [](QDialog& d) {
                         // A valid change is typed first, so that Cancel has something to discard.
                         // The fixture's edit() also checks that the dialog came, so an empty
                         // answer cannot stand for a dialog that never opened.
                         set_edit(d, 101, "2");
                         click_button(d, 2);
                     }).has_value());
    }
}

TEST_F(EventDialogTest, EventTypeOffersTheLastChoiceAndAnswersTheOneClicked) {
    struct Case {
        EventKind last;
        // A positive value is the number of the radio button to click, and a negative one presses
        // Cancel.
        int click; // 0: leave the choice
        std::optional<EventKind> expected;
    };
    const Case cases[] = {
        {EventKind::pitch_bend, 0, EventKind::pitch_bend},
        {EventKind::pitch_bend, 506, EventKind::program_change},
        {EventKind::note, 507, EventKind::system_exclusive},
        {EventKind::system_exclusive, 501, EventKind::note},
        {EventKind::control_change, -1, std::nullopt}, // cancelled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        bool preselected = false;
        int checked_count = 0;
        ModalScript script;
        script.then("EVENTTYPE", [&](QDialog& d) {
            // Radio numbers follow the order of EventKind from 501: note is 501, program_change
            // 506 and system_exclusive 507.
            auto* mine =
                d.findChild<QAbstractButton*>(QStringLiteral("radio %1").arg(501 + int(c.last)));
            // Read before any click, so it shows the choice the dialog opened with; a missing
            // button counts as not preselected.
            preselected = mine && mine->isChecked();
            if (c.click > 0)
                QTest::mouseClick(
                    d.findChild<QAbstractButton*>(QStringLiteral("radio %1").arg(c.click)),
                    Qt::LeftButton);
            // Counted after the click: the new choice must have cleared the old one, leaving
            // exactly one checked.
            for (auto* b : d.findChildren<QAbstractButton*>())
                if (b->objectName().startsWith("radio") && b->isChecked()) ++checked_count;
            click_button(d, c.click < 0 ? 2 : 1);
        });
        EXPECT_EQ(dialogs->event_type(nullptr, c.last), c.expected);
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(preselected);
        EXPECT_EQ(checked_count, 1);
    }
}

TEST_F(EventDialogTest, TheFilterShowsAndAnswersTheKindsShownAndTheChannel) {
    // Only two kinds are switched off; the boxes expected below rely on the others being on by
    // default.
    EventListFilter initial;
    initial.shown[size_t(EventKind::key_after_touch)] = false;
    initial.shown[size_t(EventKind::system_exclusive)] = false;
    initial.channel = 3;
    std::vector<bool> boxes;
    QString channel_shown;
    QStringList channel_items;
    ModalScript script;
    script.then("EVENTLISTFILTER", [&](QDialog& d) {
        // Check boxes follow EventKind from 301, so key_after_touch is 303 and system_exclusive
        // 307, the two expected unchecked.
        for (int id = 301; id <= 307; ++id)
            boxes.push_back(
                d.findChild<QAbstractButton*>(QStringLiteral("check %1").arg(id))->isChecked());
        auto* channel = d.findChild<QComboBox*>("combo 310");
        channel_shown = channel->currentText();
        for (int i = 0; i < channel->count(); ++i) channel_items << channel->itemText(i);
        // One box goes off, one goes on and 307 stays off, so the answer must mix changed and
        // untouched boxes.
        set_checked(d, "check 301", false);
        set_checked(d, "check 303", true);
        // Index 0 is ALL, so an index equals its channel number and 16 is the last of the 17
        // items.
        channel->setCurrentIndex(16);
        click_button(d, 1);
    });
    const std::optional<EventListFilter> answer = dialogs->filter(nullptr, initial);
    // Fatal, because the values compared below are filled in only when the script has run.
    ASSERT_TRUE(script.done());
    EXPECT_EQ(boxes, (std::vector<bool>{true, true, false, true, true, true, false}));
    EXPECT_EQ(channel_shown, "3");
    EXPECT_EQ(channel_items.size(), 17);
    EXPECT_EQ(channel_items.front(), "ALL");
    EXPECT_EQ(channel_items.back(), "16");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->shown,
              (std::array<bool, kEventKinds>{false, true, true, true, true, true, false}));
    EXPECT_EQ(answer->channel, 16);
}

} // namespace
} // namespace virella::test

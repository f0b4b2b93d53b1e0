// The Note dialog's own rules: the note-value buttons with and without Dotted at two
// resolutions, lengths measured with the meter of the note's bar, and the first invalid field
// of an OK reported, selected and focused with the dialog kept open.
#include "event_dialogs_fixture.h"

#include <QTest>

namespace virella::test {
namespace {

struct NoteValue {
    uint16_t resolution;
    int button; // 201 whole .. 206 thirty-second
    bool dotted;
    std::vector<QString> shown; // duration bars, beats, ticks after the click (4/4)
    uint32_t duration;          // answered at OK
};

const NoteValue kNoteValues[] = {
    {96, 201, false, {"0", "3", "95"}, 383},    {96, 203, false, {"0", "0", "95"}, 95},
    {96, 206, false, {"0", "0", "11"}, 11},     {96, 202, true, {"0", "2", "95"}, 287},
    {96, 206, true, {"0", "0", "17"}, 17},      {96, 201, true, {"1", "1", "95"}, 575},
    {480, 201, false, {"0", "3", "479"}, 1919}, {480, 204, false, {"0", "0", "239"}, 239},
    {480, 205, false, {"0", "0", "119"}, 119},  {480, 204, true, {"0", "0", "359"}, 359},
    {480, 206, true, {"0", "0", "89"}, 89},     {480, 201, true, {"1", "1", "479"}, 2879},
};

TEST_F(EventDialogTest, TheNoteValueButtonsSetTheDurationOneTickShortDottedOrNot) {
    for (const NoteValue& v : kNoteValues) {
        SCOPED_TRACE(std::to_string(v.resolution) + " button " + std::to_string(v.button) +
                     (v.dotted ? " dotted" : ""));
        song.songinfo.resolution = v.resolution;
        std::vector<QString> shown;
        const auto answer = edit({0x90, 0, 60, 64, v.resolution}, "NOTE", [&](QDialog& d) {
            set_checked(d, QStringLiteral("check %1").arg(id_dotted), v.dotted);
            click_button(d, v.button);
            for (int id : {106, 107, 108}) shown.push_back(text_of(d, id));
            click_button(d, 1);
        });
        EXPECT_EQ(shown, v.shown);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->duration, v.duration);
    }
}

// The length a button sets is measured with the meter of the bar the note is typed at, the
// meter it is converted back with, not the meter at the song position.
TEST_F(EventDialogTest, ANoteValueKeepsItsTicksInABarOfAnotherMeter) {
    meter_change_at_bar_2();
    song.song_position = 0; // in 4/4
    std::vector<QString> shown;
    // Bar 3 is 1920 + 1440 in: 3/4.
    const auto answer = edit({0x90, 3360, 60, 64, 480}, "NOTE", [&](QDialog& d) {
        set_checked(d, QStringLiteral("check %1").arg(id_dotted), true);
        click_button(d, 201);
        for (int id : {106, 107, 108}) shown.push_back(text_of(d, id));
        click_button(d, 1);
    });
    EXPECT_EQ(shown, (std::vector<QString>{"1", "2", "479"}));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->time, 3360u);
    EXPECT_EQ(answer->duration, 2879u);
}

struct Invalid {
    int field;
    const char* text;
    const char* bar; // typed into the bar field first
};

// Every field from the failing one on is made invalid, so only the first may be reported.
const Invalid kInvalid[] = {
    {101, "0", "1"},   {101, "-1", "1"},  {101, "x", "1"},   {102, "5", "1"},
    {102, "4", "2"}, // bar 2 is in 3/4
    {102, "0", "1"},   {103, "480", "1"}, {104, "H2", "1"},  {104, "", "1"},
    {105, "128", "1"}, {105, "-1", "1"},  {105, "0", "1"},   {106, "-3", "1"},
    {107, "5", "1"},   {107, "4", "2"},   {108, "480", "1"}, {109, "17", "1"},
    {109, "0", "1"},
};
const char* const kAlsoInvalid[] = {"0", "9", "999", "Q9", "200", "-1", "9", "-5", "99"};

TEST_F(EventDialogTest, OkReportsTheFirstInvalidFieldSelectedAndFocusedAndStaysOpen) {
    meter_change_at_bar_2();
    for (const Invalid& c : kInvalid) {
        SCOPED_TRACE(std::to_string(c.field) + " '" + c.text + "' at bar " + c.bar);
        presenter.shown.clear();
        presenter.dialog_open.clear();
        bool open = false, focused = false;
        QString selected;
        const auto answer = edit({0x90, 0, 60, 64, 480}, "NOTE", [&](QDialog& d) {
            set_edit(d, 101, c.bar);
            for (int id = c.field + 1; id <= 109; ++id) set_edit(d, id, kAlsoInvalid[id - 101]);
            set_edit(d, c.field, c.text);
            d.findChild<QWidget*>("button 1")->setFocus();
            click_button(d, 1);
            open = d.isVisible();
            focused = d.focusWidget() == edit_of(d, c.field);
            selected = edit_of(d, c.field)->selectedText();
            click_button(d, 2);
        });
        EXPECT_FALSE(answer.has_value());
        EXPECT_EQ(texts(), std::vector<QString>{"Invalid Entry."});
        EXPECT_EQ(presenter.dialog_open, std::vector<bool>{true});
        EXPECT_TRUE(open);
        EXPECT_TRUE(focused);
        EXPECT_EQ(selected, QString::fromLatin1(c.text));
    }
}

TEST_F(EventDialogTest, AFieldMendedAfterARefusalIsTaken) {
    const auto answer = edit({0x90, 0, 60, 64, 480}, "NOTE", [&](QDialog& d) {
        set_edit(d, 105, "300");
        click_button(d, 1);
        set_edit(d, 105, "30");
        click_button(d, 1);
    });
    EXPECT_EQ(texts(), std::vector<QString>{"Invalid Entry."});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->data2, 30);
}

} // namespace
} // namespace virella::test

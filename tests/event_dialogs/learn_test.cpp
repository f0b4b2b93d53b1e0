// MIDI learn: the frame forwards notes, control changes and program changes played on an input
// to the active modal dialog; the field with the focus takes them if it is a field that learns.
#include "event_dialogs_fixture.h"

#include <QComboBox>

namespace virella::test {
namespace {

// Built on the shell fixture because the messages go through the frame's midi_to_active_window().
class LearnTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A fatal failure here makes gtest skip the test body, which dereferences frame_.
        ASSERT_TRUE(start());
    }
    Song song;
    NoteNames names{0};
    std::unique_ptr<EventDialogs> dialogs = make_qt_event_dialogs();
};

struct Learn {
    const char* dialog;
    EventFields initial;
    int focus;        // the field given the focus
    uint16_t command; // 1200 note (key << 8 | velocity), 1201 controller, 1202 program
    uint32_t param;
    // Mostly the focused field itself; the last row focuses 106 but looks at 105, to see that the
    // list did not change.
    int field; // the field looked at afterwards
    const char* shown;
    EventFields answer;
};

// A note carries two values and the focus picks one: 64 << 8 | 90 on field 104 gives key 64, shown
// as E3, and leaves the velocity at 64, while 61 << 8 | 77 on field 105 gives velocity 77 and
// leaves key 60. Rows whose answer equals the initial event are those where the field does not
// learn that command.
const Learn kLearns[] = {
    {"NOTE", {0x90, 0, 60, 64, 480}, 104, 1200, 64u << 8 | 90, 104, "E3", {0x90, 0, 64, 64, 480}},
    {"NOTE", {0x90, 0, 60, 64, 480}, 105, 1200, 61u << 8 | 77, 105, "77", {0x90, 0, 60, 77, 480}},
    {"NOTE", {0x90, 0, 60, 64, 480}, 101, 1200, 64u << 8 | 90, 101, "1", {0x90, 0, 60, 64, 480}},
    {"NOTE", {0x90, 0, 60, 64, 480}, 104, 1202, 5, 104, "C3", {0x90, 0, 60, 64, 480}},
    {"KEYAFTTOUCH", {0xA0, 0, 60, 64, 0}, 105, 1200, 72u << 8 | 1, 105, "C4", {0xA0, 0, 72, 64, 0}},
    {"KEYAFTTOUCH", {0xA0, 0, 60, 64, 0}, 106, 1200, 72u << 8 | 1, 106, "64", {0xA0, 0, 60, 64, 0}},
    {"PROGCHANGE", {0xC0, 0, 0, 0, 0}, 105, 1202, 33, 105, "33", {0xC0, 0, 33, 0, 0}},
    {"PROGCHANGE", {0xC0, 0, 0, 0, 0}, 104, 1202, 9, 104, "1", {0xC0, 0, 0, 0, 0}},
    {"CONTCHANGE", {0xB0, 0, 0, 5, 0}, 105, 1201, 64, 105, "SUSTAIN PEDAL", {0xB0, 0, 64, 5, 0}},
    {"CONTCHANGE", {0xB0, 0, 0, 5, 0}, 106, 1201, 64, 105, "BANK SELECT MSB", {0xB0, 0, 0, 5, 0}},
};

// The combo is tried first because the controller, field 105 of CONTCHANGE, is a list, while field
// 105 of the other dialogs is a plain edit.
QString shown_in(QDialog& d, int id) {
    if (auto* combo = d.findChild<QComboBox*>(QStringLiteral("combo %1").arg(id)))
        return combo->currentText();
    return text_of(d, id);
}

// Null when the dialog has neither kind of control with this number.
QWidget* control_of(QDialog& d, int id) {
    if (auto* combo = d.findChild<QComboBox*>(QStringLiteral("combo %1").arg(id))) return combo;
    return edit_of(d, id);
}

TEST_F(LearnTest, TheFocusedFieldTakesWhatItLearnsAndOtherFieldsTakeNothing) {
    for (const Learn& l : kLearns) {
        SCOPED_TRACE(std::string(l.dialog) + " focus " + std::to_string(l.focus) + " command " +
                     std::to_string(l.command));
        QString shown;
        bool came = false;
        ModalScript script;
        script.then(l.dialog, [&](QDialog& d) {
            came = true;
            QWidget* target = control_of(d, l.focus);
            ASSERT_TRUE(target);
            target->setFocus();
            // The focus must be set before this call, and the field must show the value by the
            // time it returns, as it is read on the next line.
            frame_->midi_to_active_window(l.command, l.param);
            shown = shown_in(d, l.field);
            click_button(d, 1);
        });
        const EventDialogContext context{song, names, presenter_};
        const std::optional<EventFields> answer = dialogs->edit(frame_.get(), context, l.initial);
        EXPECT_TRUE(came);
        EXPECT_EQ(shown, l.shown);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, l.answer);
    }
}

} // namespace
} // namespace virella::test

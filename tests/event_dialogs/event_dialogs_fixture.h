// The event dialogs under test: a song of their own (its resolution and meter set per test),
// the note names of C major, a presenter that keeps what the message boxes said and whether a
// dialog was still open then, and runs of the real Qt dialogs answered by a script.
#pragma once
#include "event_dialogs/event_dialog_ids.h"
#include "event_dialogs/event_dialogs.h"
#include "modal_script.h"
#include "notes/note_names.h"
#include "shell_fixture.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

// For readable failures of EXPECT_EQ on texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace virella {
// For readable failures of EXPECT_EQ on answers.
bool operator==(const EventFields& a, const EventFields& b);
void PrintTo(const EventFields& e, std::ostream* os);
} // namespace virella

namespace virella::test {

class WatchingPresenter : public ScriptedPresenter {
  public:
    int show(QWidget* owner, const QString& text, const QString& title, MessageButtons buttons,
             MessageIcon icon) override;
    std::vector<bool> dialog_open; // a modal dialog was active when each message came
};

// What a script saw of the dialog before it closed it.
struct Seen {
    bool came = false;
    bool open_after_ok = false;
};

class EventDialogTest : public ::testing::Test {
  protected:
    EventDialogContext context() { return {song, names, presenter}; }
    // 4/4 from bar 1, 3/4 from bar 2.
    void meter_change_at_bar_2();
    // Runs the dialog of the event's kind while `act` answers the dialog `name`.
    std::optional<EventFields> edit(const EventFields& e, const char* name,
                                    const ModalScript::Act& act);
    std::vector<QString> texts() const;

    Song song;
    NoteNames names{0};
    WatchingPresenter presenter;
    std::unique_ptr<EventDialogs> dialogs = make_qt_event_dialogs();
    bool came_ = false;
};

QLineEdit* edit_of(QDialog& d, int id);
QString text_of(QDialog& d, int id);
void click_spin(QDialog& d, int id);
// Types each text into its field, in order.
void type_all(QDialog& d, const std::vector<std::pair<int, QString>>& texts);

} // namespace virella::test

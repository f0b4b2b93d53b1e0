/*
 * Runs the real event dialogs from a script and lets a test read and fill their fields by number.
 * edit() scripts one action for a named dialog, opens it for the event and returns the answer. The
 * free functions find controls by object name, such as "edit 104", so they are called inside that
 * action, while the dialog exists.
 */
#include "event_dialogs_fixture.h"

#include <QApplication>
#include <QTest>

namespace virella {

bool operator==(const EventFields& a, const EventFields& b) {
    return a.status == b.status && a.time == b.time && a.data1 == b.data1 && a.data2 == b.data2 &&
           a.duration == b.duration;
}

// The bytes go through int because a stream prints a byte-sized value as a character; std::dec
// ends the hex before the time.
void PrintTo(const EventFields& e, std::ostream* os) {
    *os << "{status 0x" << std::hex << int(e.status) << std::dec << ", time " << e.time << ", data "
        << int(e.data1) << " " << int(e.data2) << ", duration " << e.duration << "}";
}

} // namespace virella

namespace virella::test {

int WatchingPresenter::show(QWidget* owner, const QString& text, const QString& title,
                            MessageButtons buttons, MessageIcon icon) {
    dialog_open.push_back(QApplication::activeModalWidget() != nullptr);
    return ScriptedPresenter::show(owner, text, title, buttons, icon);
}

void EventDialogTest::meter_change_at_bar_2() {
    song.metermap.reset(4, 4);
    song.metermap.entries[1] = MeterEntry{2, 3, 4};
    song.metermap.count = 2;
}

std::optional<EventFields> EventDialogTest::edit(const EventFields& e, const char* name,
                                                 const ModalScript::Act& act) {
    // Cleared for each run, because the table tests call edit() many times on one fixture.
    came_ = false;
    ModalScript script;
    script.then(name, [&](QDialog& d) {
        came_ = true;
        act(d);
    });
    std::optional<EventFields> answer = dialogs->edit(nullptr, context(), e);
    // This is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(came_) << "the dialog " << name << " never came";
    return answer;
}

std::vector<QString> EventDialogTest::texts() const {
    std::vector<QString> out;
    for (const ShownMessage& m : presenter.shown) out.push_back(m.text);
    return out;
}

QLineEdit* edit_of(QDialog& d, int id) {
    return d.findChild<QLineEdit*>(QStringLiteral("edit %1").arg(id));
}

QString text_of(QDialog& d, int id) {
    QLineEdit* e = edit_of(d, id);
    // The marker text turns a missing field into a failed comparison instead of a null
    // dereference.
    return e ? e->text() : QStringLiteral("<no edit %1>").arg(id);
}

void click_spin(QDialog& d, int id) {
    if (auto* b = d.findChild<QWidget*>(QStringLiteral("IncButton %1").arg(id)))
        QTest::mouseClick(b, Qt::LeftButton);
    else
        ADD_FAILURE() << "no spin button " << id;
}

void type_all(QDialog& d, const std::vector<std::pair<int, QString>>& texts) {
    for (const auto& [id, text] : texts) {
        if (!edit_of(d, id)) ADD_FAILURE() << "no edit " << id;
        set_edit(d, id, text);
    }
}

} // namespace virella::test

// Drives a table-driven dialog as a user does: finds controls by their object names, types into
// fields, clicks buttons and presses spin buttons at pixel positions. Message boxes are answered
// by a presenter that records them.
#pragma once
#include "dialogs/dialogs.h"

#include "spinctl/incbutton.h"
#include "spinctl/step_clock.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace virella::test {

struct Box {
    QString text, title;
    MessageButtons buttons;
};

class RecordingPresenter : public MessagePresenter {
  public:
    int show(QWidget*, const QString& text, const QString& title, MessageButtons buttons,
             MessageIcon) override {
        boxes.push_back(Box{text, title, buttons});
        return answer_ok;
    }
    std::vector<Box> boxes;
};

class Robot {
  public:
    // Shows the dialog and waits (within a deadline) until it is the active window.
    explicit Robot(TableDialog* dialog) : dialog_(dialog) {
        dialog_->show();
        active_ = QTest::qWaitForWindowActive(dialog_);
    }
    bool active() const { return active_; }
    TableDialog& dialog() { return *dialog_; }

    template <class W = QWidget> W* find(const char* name) {
        auto* w = dialog_->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* edit(int id) { return find<QLineEdit>(name("edit", id).c_str()); }
    QComboBox* combo(int id) { return find<QComboBox>(name("combo", id).c_str()); }
    QAbstractButton* check(int id) { return find<QAbstractButton>(name("check", id).c_str()); }
    QAbstractButton* radio(int id) { return find<QAbstractButton>(name("radio", id).c_str()); }

    // Check boxes and radio buttons take clicks on their indicator and caption only: they are
    // clicked on the indicator, everything else at its centre.
    void click(QWidget* w) {
        if (!w) return;
        const bool indicator = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
        const QPoint at = indicator ? QPoint(6, w->height() / 2) : w->rect().center();
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
    }
    void click_button(int id) { click(find(name("button", id).c_str())); }
    // Clicks into the field, selects what it holds and types over it.
    void type(int id, const char* text) {
        QLineEdit* e = edit(id);
        if (!e) return;
        click(e);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, QString::fromLatin1(text));
    }
    // One press and release of a spin button at its centre pixel; the hand-driven clock keeps
    // the held button from repeating.
    void press_spin(int id) {
        auto* b = find<spinctl::IncButton>(name("IncButton", id).c_str());
        if (!b) return;
        QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
        QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
    }
    bool open() const { return dialog_->isVisible(); }

  private:
    static std::string name(const char* word, int id) {
        return std::string(word) + " " + std::to_string(id);
    }
    TableDialog* dialog_;
    bool active_ = false;
    spinctl::ManualStepClock clock_;
};

// A dialog over a table, owned by the test.
struct Opened {
    Opened(DialogTable& table, RecordingPresenter& presenter)
        : dialog(std::make_unique<TableDialog>(table.descriptor(), table.memory(), presenter,
                                               &table.look())),
          robot(dialog.get()) {}
    std::unique_ptr<TableDialog> dialog;
    Robot robot;
};

} // namespace virella::test

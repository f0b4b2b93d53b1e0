// Answers Install's dialogs as a person would: on each tick it looks at the active modal dialog
// (or a visible modeless one it has a handler for), records it, and acts by the handler for its
// identifier. An unexpected dialog is recorded and closed.
#pragma once
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

namespace installer_test {

class Robot {
  public:
    Robot() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
    }

    std::map<QString, std::function<void(QWidget*)>> handlers; // by the dialog's identifier
    std::vector<QString> seen;                                 // identifiers, in order
    std::map<QString, QString> texts;                          // message boxes' texts

    static void click(QWidget* dialog, const char* id) {
        auto* b = dialog->findChild<QPushButton*>(id);
        if (b) QTest::mouseClick(b, Qt::LeftButton);
    }
    static void type(QWidget* dialog, const char* id, const QString& text) {
        auto* edit = dialog->findChild<QLineEdit*>(id);
        if (!edit) return;
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    static void answer(QWidget* box, QMessageBox::StandardButton button) {
        if (auto* b = static_cast<QMessageBox*>(box)->button(button))
            QTest::mouseClick(b, Qt::LeftButton);
    }

  private:
    void tick() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last_ || !w->isVisible()) return;
        last_ = w;
        const QString id = w->objectName();
        seen.push_back(id);
        if (auto* box = qobject_cast<QMessageBox*>(w)) texts[id] = box->text();
        auto it = handlers.find(id);
        if (it != handlers.end())
            it->second(w);
        else
            w->close();
    }

    QTimer timer_;
    QPointer<QWidget> last_;
};

} // namespace installer_test

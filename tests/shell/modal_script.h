// Answers the modal dialogs a command opens, as a person would: each step waits (on a timer,
// with a deadline) for the active modal dialog of the given resource name and then acts on it.
// Steps run in order; the dialogs' own nested loops keep the timer turning.
#pragma once
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace virella::test {

class ModalScript {
  public:
    using Act = std::function<void(QDialog&)>;
    // Arms the script; steps are taken from now on until all have run or the deadline passed.
    explicit ModalScript(int deadline_ms = 10000) : deadline_(deadline_ms) {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    }
    ModalScript& then(const QString& name, Act act) {
        steps_.push_back({name, std::move(act)});
        timer_.start();
        return *this;
    }
    bool done() const { return steps_.empty(); }
    // The names still waited for, for a failing test's message.
    QString waiting() const { return steps_.empty() ? QString() : steps_.front().name; }

  private:
    struct Step {
        QString name;
        Act act;
    };
    // An act runs from its own zero timer, so that a dialog it opens (with its nested loop)
    // still sees this timer fire. Past the deadline every modal dialog left open is closed, so
    // that a test waiting on a dialog that never came fails instead of hanging.
    void poll() {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (deadline_.hasExpired()) {
            if (d)
                d->reject();
            else
                timer_.stop();
            return;
        }
        if (steps_.empty()) {
            timer_.stop();
            return;
        }
        if (busy_ || !d || d->objectName() != steps_.front().name || !d->isVisible()) return;
        auto s = std::make_shared<Step>(std::move(steps_.front()));
        steps_.pop_front();
        busy_ = true;
        QTimer::singleShot(0, d, [this, s, d] {
            busy_ = false;
            s->act(*d);
        });
    }
    bool busy_ = false;
    std::deque<Step> steps_;
    QDeadlineTimer deadline_;
    QTimer timer_;
};

// Common acts.
void click_button(QDialog& d, int id);
void set_edit(QDialog& d, int id, const QString& text);
void set_checked(QDialog& d, const QString& object_name, bool on);

} // namespace virella::test

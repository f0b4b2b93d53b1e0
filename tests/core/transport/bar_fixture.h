// A shown transport bar over a fake host, with the repeat timers on a hand-driven clock, and
// the user's actions on it: clicks at the pixel positions of its fields and buttons, keys.
#pragma once
#include "fake_host.h"
#include "manual_timers.h"
#include "transport/transport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace virella::test {

// Delivers what is posted (update requests included) until `done` holds or 5 s pass.
template <class Pred> bool wait_until(Pred done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 5000) return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline void flush() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

class BarTest : public ::testing::Test {
  protected:
    void make(int display_type = 5, int screen_width = 1280) {
        bar = std::make_unique<TransportBar>(
            host, TransportMetrics::for_display(display_type, screen_width));
        bar->set_repeat_timer_factory(clock.factory());
        bar->resize(screen_width, bar->metrics().height());
        bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    }
    void SetUp() override { make(); }

    QPoint centre(TransportField f) const { return bar->field_rect(f).center(); }
    void click(TransportField f, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseClick(bar.get(), b, {}, centre(f));
    }
    QWidget* button(TransportButtonId id) const {
        return bar->childAt(bar->button_rect(id).center());
    }
    void click(TransportButtonId id) {
        QTest::mouseClick(button(id), Qt::LeftButton, {}, button(id)->rect().center());
    }
    // Moves the song to a position and lets the bar see it.
    void at(uint32_t ticks) {
        host.position = ticks;
        bar->refresh();
        host.log.clear();
    }

    FakeHost host;
    ManualClock clock;
    std::unique_ptr<TransportBar> bar;
};

} // namespace virella::test

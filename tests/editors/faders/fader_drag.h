// Drags a fader's thumb with the mouse, as a user does, at pixel positions its style gives.
#pragma once
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace virella::test {

inline QRect fader_thumb(QScrollBar& bar) {
    QStyleOptionSlider o;
    o.initFrom(&bar);
    o.subControls = QStyle::SC_All;
    o.orientation = bar.orientation();
    o.minimum = bar.minimum();
    o.maximum = bar.maximum();
    o.sliderPosition = bar.sliderPosition();
    o.sliderValue = bar.value();
    o.singleStep = bar.singleStep();
    o.pageStep = bar.pageStep();
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, &bar);
}

inline void fader_mouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// Takes the thumb and drags it to y in the fader's own pixels, through a point half-way.
inline void drag_fader_thumb(QScrollBar& bar, int y) {
    const QPoint from = fader_thumb(bar).center();
    fader_mouse(bar, QEvent::MouseButtonPress, from, Qt::LeftButton);
    fader_mouse(bar, QEvent::MouseMove, QPoint(from.x(), (from.y() + y) / 2), Qt::LeftButton);
    fader_mouse(bar, QEvent::MouseMove, QPoint(from.x(), y), Qt::LeftButton);
    fader_mouse(bar, QEvent::MouseButtonRelease, QPoint(from.x(), y), Qt::NoButton);
}

} // namespace virella::test

#include "spinctl/incbutton.h"

#include "spinctl/step_timer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace spinctl {
namespace {

// Shared by every button: the held button owns the mouse, so there is only ever one.
struct HeldState {
    bool bButtonUp = true;
    bool bRepeat = false;
    IncButton* held = nullptr;
};

HeldState& state() {
    static HeldState s;
    return s;
}

} // namespace

bool button_up() {
    return state().bButtonUp;
}
bool repeat_running() {
    return state().bRepeat;
}

IncButton::IncButton(int id, uint32_t style, QWidget* parent)
    : QWidget(parent), id_(id), style_(style) {
    setObjectName(QStringLiteral("IncButton %1").arg(id));
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

IncButton::~IncButton() {
    if (state().held == this) state() = HeldState{};
}

bool IncButton::is_pressed() const {
    return state().held == this && !state().bButtonUp;
}

QSize IncButton::sizeHint() const {
    return {12, 12};
}

void IncButton::paintEvent(QPaintEvent*) {
    const bool pressed = is_pressed();
    const int w = width();
    const int h = height();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    p.setBrush(pressed ? QColor(128, 128, 128) : QColor(192, 192, 192));
    p.drawRect(0, 0, w - 1, h - 1);

    const QColor arrow = pressed ? Qt::white : Qt::black;
    p.setPen(arrow);
    p.setBrush(arrow);
    // Multiply first, then divide, as integers.
    QPoint points[3];
    if (points_down()) {
        points[0] = {w / 2, 8 * h / 10};
        points[1] = {8 * w / 10, 2 * h / 10};
        points[2] = {2 * w / 10, 2 * h / 10};
    } else {
        points[0] = {w / 2, 2 * h / 10};
        points[1] = {2 * w / 10, 8 * h / 10};
        points[2] = {8 * w / 10, 8 * h / 10};
    }
    p.drawPolygon(points, 3);
}

void IncButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    press();
}

void IncButton::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    press();
}

void IncButton::mouseMoveEvent(QMouseEvent* event) {
    if (!rect().contains(event->position().toPoint())) {
        if (is_pressed()) release();
        return;
    }
    if (state().bButtonUp && (event->buttons() & Qt::LeftButton)) press();
}

void IncButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    if (state().held == this) release();
}

// A button disabled or hidden while held (a parent at its range's end may do so from the step
// itself) never sees its release: let go of it here, or it would step on forever.
void IncButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled() && state().held == this) release();
    QWidget::changeEvent(event);
}

void IncButton::hideEvent(QHideEvent* event) {
    if (state().held == this) release();
    QWidget::hideEvent(event);
}

void IncButton::press() {
    HeldState& s = state();
    if (s.held && s.held != this) return; // another button holds the mouse
    s.held = this;
    s.bRepeat = false;
    timer_ = make_step_timer([this] { tick(); });
    timer_->start(first_repeat_ms);
    QPointer<IncButton> alive(this);
    step();
    if (!alive || state().held != this) return; // the parent let go of us in its step
    s.bButtonUp = false;
    repaint();
}

void IncButton::release() {
    // The timer is only stopped: release may run inside its own tick.
    if (timer_) timer_->stop();
    state() = HeldState{};
    repaint();
}

void IncButton::tick() {
    HeldState& s = state();
    if (!s.bRepeat) {
        timer_->start(fast_repeat_ms);
        s.bRepeat = true;
    }
    step();
}

void IncButton::step() {
    emit command(id_);
}

} // namespace spinctl

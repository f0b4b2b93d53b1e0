/*
 * Builds the transport bar, lays out its fields in text columns and keeps its buttons in step with
 * the run state. follow_run_state reads the host and picks one button, and show_button then sets
 * which buttons are down and which are enabled. Presses travel the other way, from each button's
 * on_click to button_clicked. The field rectangles serve the hit test in field_at, which chooses
 * the cursor as the mouse moves.
 */
#include "transport/transport_bar.h"

#include "transport/transport_button.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace virella {

namespace {

// Up and down arrows: the cursor over a field that steps with a click.
QCursor incdec_cursor() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    const QPointF up[] = {{8, 0.5}, {14.5, 6.5}, {1.5, 6.5}};
    const QPointF down[] = {{8, 15.5}, {14.5, 9.5}, {1.5, 9.5}};
    p.drawPolygon(up, 3);
    p.drawPolygon(down, 3);
    p.end();
    // The hot spot is the middle of the 16 by 16 picture, between the two arrows.
    return QCursor(pixmap, 8, 8);
}

} // namespace

TransportBar::TransportBar(TransportHost& host, const TransportMetrics& metrics, QWidget* parent)
    : QWidget(parent), host_(host), metrics_(metrics) {
    setObjectName(QStringLiteral("Transport"));
    // Qt does not clear the widget before a paint now, so painting has to cover every pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // Without tracking, move events come only while a mouse button is held, and the cursor would
    // not change on hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setFixedHeight(metrics_.height());
    // The tempo field ends at column 75, so a narrower bar would cut it off; a column unit of 10
    // gives 754 pixels.
    setMinimumWidth(75 * metrics_.column_unit + 4);
    smpte_advance_ = std::max(1, QFontMetrics(metrics_.system_font).horizontalAdvance(u'0'));

    const QSize size = metrics_.button_size();
    for (int i = 0; i < kTransportButtons; ++i) {
        // The loop index is the button's id, which lets the other methods index buttons_ by id.
        const auto id = TransportButtonId(i);
        auto* b = new TransportButton(id, size, this);
        b->setObjectName(QStringLiteral("TransBtnClass %1").arg(i));
        b->move(2 + i * size.width(), 2);
        b->on_click = [this](TransportButtonId which, TransportButton::Action action) {
            button_clicked(which, int(action));
        };
        buttons_[size_t(i)] = b;
    }
    // At creation every button is enabled and up, and stop is down.
    buttons_[size_t(TransportButtonId::stop)]->set_down(true);
    refresh();
}

TransportBar::~TransportBar() = default;

bool TransportBar::button_down(TransportButtonId button) const {
    return buttons_[size_t(button)]->is_down();
}

bool TransportBar::button_enabled(TransportButtonId button) const {
    return buttons_[size_t(button)]->is_enabled();
}

void TransportBar::show_button(TransportButtonId button) {
    // Rewind is never shown as a lasting state, and while a recording is paused the row keeps the
    // look it had.
    if (button == TransportButtonId::rewind || host_.record_paused()) return;
    for (auto id : {TransportButtonId::record, TransportButtonId::play,
                    TransportButtonId::fast_forward, TransportButtonId::stop})
        buttons_[size_t(id)]->set_down(id == button);
    const bool record_down = button == TransportButtonId::record;
    const bool playing =
        button == TransportButtonId::play || button == TransportButtonId::fast_forward;
    // Record locks out play and fast forward, and either of those locks out record; stop enables
    // all three again. Stop and rewind are never disabled here.
    buttons_[size_t(TransportButtonId::play)]->set_enabled_state(!record_down);
    buttons_[size_t(TransportButtonId::fast_forward)]->set_enabled_state(!record_down);
    buttons_[size_t(TransportButtonId::record)]->set_enabled_state(!playing);
}

void TransportBar::follow_run_state() {
    if (host_.record_paused()) return;
    TransportButtonId shown = TransportButtonId::stop;
    // Tested before the clock, so a recording shows record whatever the clock state is.
    if (host_.recording())
        shown = TransportButtonId::record;
    else if (clock_state() == ClockState::fast)
        shown = TransportButtonId::fast_forward;
    else if (clock_state() == ClockState::running)
        shown = TransportButtonId::play;
    show_button(shown); // the buttons repaint only what changes
}

void TransportBar::set_smpte_display(const SmpteDisplay& display) {
    smpte_ = display;
    // Any other rate falls back to 30, for example 29.
    if (smpte_.fps != 25 && smpte_.fps != 24) smpte_.fps = 30;
    refresh();
}

void TransportBar::set_repeat_timer_factory(RepeatTimerFactory factory) {
    // The held field is dropped together with its timer, so no field stays held without a timer to
    // repeat it.
    if (repeat_) repeat_->stop();
    repeat_.reset();
    held_field_.reset();
    timer_factory_ = std::move(factory);
}

bool TransportBar::clock_runs() const {
    return clock_state() != ClockState::stopped;
}

ClockState TransportBar::clock_state() const {
    // While asked_ holds a value, its stored state answers instead of the host, so callers in that
    // span see the same clock and sync mode.
    return asked_ ? asked_->clock : host_.clock_state();
}

SyncMode TransportBar::sync_mode() const {
    return asked_ ? asked_->sync : host_.sync_mode();
}

// ---- Geometry: everything is laid out in text columns and lines from the left edge.

QRect TransportBar::smpte_rect() const {
    const int c = metrics_.column_unit;
    // With a column unit of 10 this covers x 320 to 432, which leaves two pixels free before the
    // position field at 435.
    return QRect(32 * c, 3, 11 * c + c / 2 - 2, metrics_.line_unit);
}

QRect TransportBar::sync_rect() const {
    // Shares one pixel row with the SMPTE line: with a line unit of 16 they cover rows 3 to 18 and
    // 18 to 33.
    return smpte_rect().translated(0, metrics_.line_unit - 1);
}

QRect TransportBar::position_rect() const {
    const int c = metrics_.column_unit;
    return QRect(43 * c + c / 2, 0, 20 * c, metrics_.height());
}

QRect TransportBar::meter_rect() const {
    const int c = metrics_.column_unit;
    return QRect(64 * c, 2, 6 * c - 2, metrics_.height() - 4);
}

QRect TransportBar::tempo_rect() const {
    const int c = metrics_.column_unit;
    return QRect(70 * c, 0, 5 * c, metrics_.height());
}

// The position fields take columns 0 to 6, 8 to 12 and 14 to 20 from the counter's left edge, and
// the gaps between them belong to no field. The two meter fields share their columns and split at
// the top of the lower number. No two fields overlap, so field_at may test them in any order.
QRect TransportBar::field_rect(TransportField field) const {
    const int c = metrics_.column_unit;
    const int h = metrics_.height();
    const int x = position_rect().left();
    const int lower = metrics_.meter_lower_y();
    switch (field) {
    case TransportField::bars:
        return QRect(x, 0, 6 * c, h);
    case TransportField::beats:
        return QRect(x + 8 * c, 0, 4 * c, h);
    case TransportField::ticks:
        return QRect(x + 14 * c, 0, 6 * c, h);
    case TransportField::meter_beats:
        return QRect(65 * c, 0, 5 * c, lower);
    case TransportField::meter_unit:
        return QRect(65 * c, lower, 5 * c, h - lower);
    case TransportField::tempo:
        return tempo_rect();
    }
    return {};
}

QRect TransportBar::button_rect(TransportButtonId button) const {
    return buttons_[size_t(button)]->geometry();
}

std::optional<TransportField> TransportBar::field_at(QPoint point) const {
    for (auto f : {TransportField::bars, TransportField::beats, TransportField::ticks,
                   TransportField::meter_beats, TransportField::meter_unit, TransportField::tempo})
        if (field_rect(f).contains(point)) return f;
    return std::nullopt;
}

void TransportBar::mouseMoveEvent(QMouseEvent* event) {
    // Built at the first mouse move and then reused; a pixmap needs the running GUI application,
    // so it can't be made at static initialisation.
    static const QCursor incdec = incdec_cursor();
    if (field_at(event->position().toPoint()))
        setCursor(incdec);
    else
        unsetCursor();
}

} // namespace virella

// Painting the bar from its kept texts. While a song plays only the SMPTE time and the position
// change, a few characters at a time: those characters' cells are repainted, each a copy of a
// glyph drawn once, and repaints are paced to the screen's frame rate.
#include "transport/transport_bar.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace virella {

namespace {

// Draws text with its top at `top`.
void draw_top(QPainter& p, int x, int top, const QString& text) {
    p.drawText(x, top + p.fontMetrics().ascent(), text);
}

const QColor kCounterInk(120, 255, 120);
const QColor kCounterPaper(24, 40, 24);

} // namespace

QRect TransportBar::text_rect(TransportText text) const {
    switch (text) {
    case TransportText::smpte:
        return smpte_rect();
    case TransportText::sync:
        return sync_rect();
    case TransportText::position:
        return position_rect();
    case TransportText::meter:
        return meter_rect();
    case TransportText::tempo:
        return tempo_rect();
    }
    return {};
}

// The SMPTE time in the fixed system font: one character per advance, from the top of its
// line down to the sync mode's line.
TransportBar::CellRow TransportBar::smpte_row() const {
    const QRect r = smpte_rect();
    const int h = std::min(r.height(), sync_rect().top() - r.top());
    return {r.topLeft(), QSize(smpte_advance_, h), QRect(r.topLeft(), QSize(r.width(), h)), 11};
}

// A sunken counter window; each character sits centred in a cell of two columns so that the
// click fields line up with the digits they step.
QRect TransportBar::position_window() const {
    return position_rect().adjusted(0, 2, 0, -3);
}

TransportBar::CellRow TransportBar::position_row() const {
    const QRect window = position_window();
    return {window.topLeft(), QSize(2 * metrics_.column_unit, window.height()),
            window.adjusted(1, 1, -1, -1), 10};
}

void TransportBar::prepare_glyphs() {
    const qreal ratio = devicePixelRatioF();
    if (ratio == glyph_ratio_) return;
    glyph_ratio_ = ratio;
    smpte_glyphs_ = GlyphCells(metrics_.system_font, Qt::black, smpte_row().cell, {}, ratio);
    position_glyphs_ =
        GlyphCells(metrics_.digit_font, kCounterInk, position_row().cell, Qt::AlignCenter, ratio);
}

// ---- Pacing

int TransportBar::frame_interval_ms() const {
    const QScreen* s = screen();
    const qreal hz = s && s->refreshRate() > 1 ? s->refreshRate() : 60;
    return std::clamp(int(std::lround(1000.0 / hz)), 4, 100);
}

void TransportBar::set_paint_pacing(std::function<int64_t()> clock_ms, RepeatTimerFactory timers) {
    if (pacer_) pacer_->stop();
    pacer_.reset();
    if (!pending_.isEmpty()) update(pending_);
    pending_ = QRegion();
    pacing_ = false;
    painted_ = false;
    paint_clock_ = std::move(clock_ms);
    paint_timer_factory_ = std::move(timers);
}

int64_t TransportBar::paint_clock_ms() const {
    if (paint_clock_) return paint_clock_();
    return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count());
}

// A change is painted with the next paint when the last one is a frame's interval old, else
// it waits for the interval's end, with the changes that follow it. A hidden bar is painted
// whole when it shows again; a minimised window keeps what it showed, and the changes wait
// until it is restored.
void TransportBar::repaint_area(const QRegion& area) {
    if (area.isEmpty() || !isVisible()) return;
    if (window()->isMinimized()) {
        pending_ += area;
        if (watched_window_ != window()) {
            if (watched_window_) watched_window_->removeEventFilter(this);
            watched_window_ = window();
            watched_window_->installEventFilter(this);
        }
        return;
    }
    if (pacing_) {
        pending_ += area;
        return;
    }
    const int64_t since = paint_clock_ms() - last_paint_ms_;
    const int interval = frame_interval_ms();
    if (!painted_ || since >= interval || since < 0) {
        update(area);
        return;
    }
    pending_ += area;
    pacing_ = true;
    if (!pacer_) {
        auto fire = [this] { end_frame_interval(); };
        pacer_ = paint_timer_factory_ ? paint_timer_factory_(fire) : make_qt_repeat_timer(fire);
    }
    pacer_->start(int(interval - since));
}

bool TransportBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_window_ && event->type() == QEvent::WindowStateChange &&
        !watched_window_->isMinimized()) {
        watched_window_->removeEventFilter(this);
        watched_window_ = nullptr;
        if (!pacing_) end_frame_interval();
    }
    return QWidget::eventFilter(watched, event);
}

void TransportBar::end_frame_interval() {
    pacing_ = false;
    if (pending_.isEmpty() || window()->isMinimized()) return;
    update(pending_);
    pending_ = QRegion();
}

// ---- Painting

void TransportBar::paintEvent(QPaintEvent* event) {
    const QRegion& region = event->region();
    prepare_glyphs();
    QPainter p(this);
    for (const QRect& r : region) p.fillRect(r, metrics_.background());
    // A dark line under the bar separates it from the workspace.
    if (region.intersects(QRect(0, height() - 1, width(), 1))) {
        p.setPen(QColor(96, 96, 96));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
    if (region.intersects(smpte_rect()))
        paint_cells(p, region, smpte_glyphs_, shown_.smpte, smpte_row());
    if (region.intersects(sync_rect())) {
        p.setPen(Qt::black);
        p.setFont(metrics_.system_font);
        draw_top(p, sync_rect().left(), sync_rect().top(), shown_.sync);
    }
    if (region.intersects(position_rect())) paint_position(p, region);
    if (region.intersects(meter_rect())) paint_meter(p);
    if (region.intersects(tempo_rect())) paint_tempo(p);
    painted_ = true;
    last_paint_ms_ = paint_clock_ms();
}

void TransportBar::paint_cells(QPainter& p, const QRegion& region, const GlyphCells& glyphs,
                               const QString& text, const CellRow& row) {
    const int n = std::min<int>(int(text.size()), row.cells);
    for (int i = 0; i < n; ++i) {
        const QPoint at = row.origin + QPoint(i * row.cell.width(), 0);
        if (region.intersects(QRect(at, row.cell))) glyphs.draw(p, at, text[i]);
    }
}

void TransportBar::paint_position(QPainter& p, const QRegion& region) {
    const QRect window = position_window();
    p.fillRect(window, kCounterPaper);
    p.setPen(QColor(96, 96, 96));
    p.drawLine(window.topLeft(), window.topRight());
    p.drawLine(window.topLeft(), window.bottomLeft());
    p.setPen(Qt::white);
    p.drawLine(window.bottomLeft(), window.bottomRight());
    p.drawLine(window.topRight(), window.bottomRight());
    paint_cells(p, region, position_glyphs_, shown_.position, position_row());
}

void TransportBar::paint_meter(QPainter& p) {
    if (!shown_.meter) return;
    const QRect box = meter_rect();
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(236, 236, 228));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setBrush(Qt::NoBrush);
    const int lower = metrics_.meter_lower_y();
    p.drawLine(box.left() + 3, lower - 1, box.right() - 3, lower - 1);
    p.setFont(metrics_.meter_font);
    p.setPen(Qt::black);
    const int text_h = p.fontMetrics().height();
    const QRect upper(box.left(), metrics_.meter_upper_y(), box.width(),
                      lower - 1 - metrics_.meter_upper_y());
    const QRect below(box.left(), lower, box.width(), std::max(text_h, box.bottom() - lower));
    p.drawText(upper, Qt::AlignCenter, QString::number(shown_.meter->beats));
    p.drawText(below, Qt::AlignHCenter | Qt::AlignTop, QString::number(shown_.meter->unit));
}

void TransportBar::paint_tempo(QPainter& p) {
    const int c = metrics_.column_unit;
    const QRect r = tempo_rect();
    p.setFont(metrics_.system_font);
    p.setPen(Qt::black);
    draw_top(p, r.left(), 2, QStringLiteral("Tempo"));
    draw_top(p, r.left() + c, metrics_.line_unit + 2, shown_.tempo);
}

} // namespace virella

// What the bar shows: each field's text is computed from the host and kept, and a field is
// redrawn only when its text changed. Painting draws from the kept texts alone.
#include "transport/transport_bar.h"

#include "timefmt/timefmt.h"

#include <QPaintEvent>
#include <QPainter>

namespace virella {

namespace {

QString sync_word(SyncMode mode) {
    switch (mode) {
    case SyncMode::midi:
        return QStringLiteral("MIDI Sync");
    case SyncMode::time_code:
        return QStringLiteral("MTC/SMPTE");
    case SyncMode::internal:
        break;
    }
    return QStringLiteral("Internal Sync");
}

// Draws text with its top at `top`.
void draw_top(QPainter& p, int x, int top, const QString& text) {
    p.drawText(x, top + p.fontMetrics().ascent(), text);
}

} // namespace

void TransportBar::refresh() {
    asked_ = Asked{host_.clock_state(), host_.sync_mode()};
    update_position();
    update_smpte();
    update_sync();
    update_meter();
    update_tempo();
    follow_run_state();
    asked_.reset();
}

void TransportBar::show_count_in(uint32_t ticks) {
    const Meter m = host_.meter();
    count_in_ =
        QString::fromStdString(count_in_text(ticks, ticks_per_beat(host_.resolution(), m.unit)));
    update_position();
}

void TransportBar::end_count_in() {
    if (!count_in_) return;
    count_in_.reset();
    update_position();
}

void TransportBar::update_position() {
    QString text;
    if (count_in_) {
        text = *count_in_;
    } else {
        const MeterMap& map = host_.meter_map();
        Bbt at = ticks_to_bbt(map, host_.resolution(), host_.song_position());
        // While the clock runs the tick field stands at 000: only bar and beat move.
        if (clock_runs()) at.tick = 0;
        text = QString::fromStdString(bbt_text(at));
    }
    if (text == shown_.position) return;
    shown_.position = text;
    update(position_rect());
}

void TransportBar::update_smpte() {
    uint64_t frames = 0;
    int fps = smpte_.fps;
    if (sync_mode() == SyncMode::time_code) {
        frames = host_.time_code_frames(smpte_.absolute);
        fps = host_.time_code_fps();
    } else {
        frames = ticks_to_frames(host_.conductor(), host_.resolution(), host_.song_position(), fps);
    }
    const QString text = QString::fromStdString(virella::smpte_text(frames, fps));
    shown_.frames = uint32_t(frames);
    if (text == shown_.smpte) return;
    shown_.smpte = text;
    update(smpte_rect());
}

void TransportBar::update_sync() {
    const QString text = host_.connected() ? sync_word(sync_mode()) : QString();
    if (text == shown_.sync) return;
    shown_.sync = text;
    update(sync_rect());
}

void TransportBar::update_meter() {
    const Meter m = host_.meter();
    if (shown_.meter == m) return;
    shown_.meter = m;
    update(meter_rect());
}

void TransportBar::update_tempo() {
    const uint16_t tempo = host_.tempo();
    if (shown_.tempo_value == tempo) return;
    shown_.tempo_value = tempo;
    shown_.tempo = QString::asprintf("%-3d ", tempo);
    update(tempo_rect());
    emit tempo_shown(tempo);
}

QString TransportBar::meter_text() const {
    if (!shown_.meter) return {};
    return QStringLiteral("%1/%2").arg(shown_.meter->beats).arg(shown_.meter->unit);
}

void TransportBar::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), metrics_.background());
    // A dark line under the bar separates it from the workspace.
    p.setPen(QColor(96, 96, 96));
    p.drawLine(0, height() - 1, width(), height() - 1);

    p.setPen(Qt::black);
    p.setFont(metrics_.system_font);
    if (event->rect().intersects(smpte_rect()))
        draw_top(p, smpte_rect().left(), smpte_rect().top(), shown_.smpte);
    if (event->rect().intersects(sync_rect()))
        draw_top(p, sync_rect().left(), sync_rect().top(), shown_.sync);
    if (event->rect().intersects(position_rect())) paint_position(p);
    if (event->rect().intersects(meter_rect())) paint_meter(p);
    if (event->rect().intersects(tempo_rect())) paint_tempo(p);
}

void TransportBar::paint_position(QPainter& p) {
    const int c = metrics_.column_unit;
    const QRect r = position_rect();
    // A sunken counter window; each character sits centred in a cell of two columns so that
    // the click fields line up with the digits they step.
    const QRect window = r.adjusted(0, 2, 0, -3);
    p.fillRect(window, QColor(24, 40, 24));
    p.setPen(QColor(96, 96, 96));
    p.drawLine(window.topLeft(), window.topRight());
    p.drawLine(window.topLeft(), window.bottomLeft());
    p.setPen(Qt::white);
    p.drawLine(window.bottomLeft(), window.bottomRight());
    p.drawLine(window.topRight(), window.bottomRight());
    p.setFont(metrics_.digit_font);
    p.setPen(QColor(120, 255, 120));
    for (int i = 0; i < shown_.position.size() && i < 10; ++i) {
        const QRect cell(r.left() + 2 * c * i, window.top(), 2 * c, window.height());
        p.drawText(cell, Qt::AlignCenter, shown_.position.mid(i, 1));
    }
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

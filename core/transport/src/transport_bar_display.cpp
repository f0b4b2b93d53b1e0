// What the bar shows: each field's text is computed from the host and kept, and only the
// characters whose text changed are repainted.
#include "transport/transport_bar.h"

#include "timefmt/timefmt.h"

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

} // namespace

// The clock state and sync mode are read once here and held in asked_ for the whole pass, then
// dropped at the end so that a later single update does not rest on old answers.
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

// The count-in text takes the place of the song position until end_count_in() clears it; any
// update_position() in between, also one from refresh(), keeps showing it.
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
    show_text(shown_.position, text, position_row());
}

// In time code mode both the frame count and its rate come from the host. Otherwise the song
// position is converted through the conductor at the rate chosen for the display.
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
    show_text(shown_.smpte, text, smpte_row());
}

void TransportBar::update_sync() {
    const QString text = host_.connected() ? sync_word(sync_mode()) : QString();
    if (text == shown_.sync) return;
    shown_.sync = text;
    repaint_area(sync_rect());
}

void TransportBar::update_meter() {
    const Meter m = host_.meter();
    // The kept meter is empty before the first update and then equals no real meter, so the first
    // call stores and paints it.
    if (shown_.meter == m) return;
    shown_.meter = m;
    repaint_area(meter_rect());
}

void TransportBar::update_tempo() {
    const uint16_t tempo = host_.tempo();
    if (shown_.tempo_value == tempo) return;
    shown_.tempo_value = tempo;
    // The number is left-justified in three places and followed by a space: 96 gives "96" and two
    // spaces, 120 gives "120" and one.
    shown_.tempo = QString::asprintf("%-3d ", tempo);
    repaint_area(tempo_rect());
    emit tempo_shown(tempo);
}

QString TransportBar::meter_text() const {
    if (!shown_.meter) return {};
    return QStringLiteral("%1/%2").arg(shown_.meter->beats).arg(shown_.meter->unit);
}

// The old text is needed to find the changed cells, so it is overwritten last. The region is
// clipped to the row's area, which keeps characters beyond it from causing repaints elsewhere.
void TransportBar::show_text(QString& shown, const QString& text, const CellRow& row) {
    if (text == shown) return;
    repaint_area(changed_cells(shown, text, row.origin, row.cell) & row.area);
    shown = text;
}

} // namespace virella

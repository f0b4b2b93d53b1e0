/*
 * Binds the time, channel and value fields of an event dialog to int16_t variables and turns them
 * back into ticks and a status byte. The constructor splits the event's time through the song's
 * meter and adds the first four fields; a dialog then adds its own with number() and note() before
 * calling run(). On OK, EventTableDialog checks the time against the meter of the typed bar and
 * only then hands over to TableDialog. time() and status() read the bound variables, so they are
 * meant for use after run() has answered true.
 */
#include "event_table.h"

#include "timefmt/timefmt.h"

#include <QLineEdit>
#include <algorithm>

namespace virella {

// Each clamp takes the running maximum as its lower bound, so the bounds can only grow: meters of
// 4, 3 and 6 beats give 4, 4 and 6.
MeterBounds meter_bounds(const Song& song) {
    MeterBounds b;
    for (const MeterEntry& m : song.metermap.used()) {
        const uint32_t per_beat = ticks_per_beat(song.songinfo.resolution, m.unit);
        b.beats = int16_t(std::clamp<int>(m.beats, b.beats, 32767));
        // Clamped in 64 bits, so that a large unsigned tick count cannot turn negative before the
        // cap at 32767.
        b.ticks = int16_t(std::clamp<int64_t>(per_beat, b.ticks, 32767));
    }
    return b;
}

EventTable::EventTable(const char* name, const char* title, const Song& song,
                       const EventFields& initial)
    : song_(song), table_(name, title) {
    const Bbt at = ticks_to_bbt(song.metermap, song.songinfo.resolution, initial.time);
    // Capped before narrowing: a plain cast of a larger number to int16_t could show as a negative
    // one.
    bar_ = int16_t(std::min<uint32_t>(at.bar, 32767));
    beat_ = int16_t(std::min<uint32_t>(at.beat, 32767));
    tick_ = int16_t(std::min<uint32_t>(at.tick, 32767));
    // The status holds channels as 0..15 and the field shows 1..16: 0x93 shows as 4.
    channel_ = int16_t((initial.status & 0x0F) + 1);
    const MeterBounds bounds = meter_bounds(song);
    // Five places, so that a bar past 999 shows whole and is refused, rather than cut to its
    // first three digits and taken as another bar.
    number(id_time_bar, &bar_, 1, 999, 5, "&Time:");
    number(id_time_beat, &beat_, 1, bounds.beats, 3, nullptr);
    // Ticks count from 0, so 480 ticks per beat give a maximum of 479.
    number(id_time_tick, &tick_, 0, int16_t(bounds.ticks - 1), 4, nullptr);
    number(id_channel, &channel_, 1, 16, 2, "&Channel:");
    // The beat and tick stand beside the bar on the time's row.
    table_.look().joins = {id_time_beat, id_time_tick};
}

// Ids go out in pairs, in the order the fields are added. The constructor's four fields use
// offsets 0 to 7, so a dialog's first own field gets 8 and 9; reordering the calls moves the ids.
int16_t EventTable::next_spin() {
    const int16_t id = int16_t(id_event_spin_1 + 2 * spins_);
    ++spins_;
    return id;
}

void EventTable::number(int16_t id, int16_t* variable, int16_t minimum, int16_t maximum,
                        int16_t limit, const char* caption, uint8_t kind) {
    table_.integer(id, variable, minimum, maximum, limit, caption, kind);
    const int16_t up = next_spin();
    table_.spin(up, int16_t(up + 1));
}

void EventTable::note(int16_t id, int16_t* variable, std::span<const char* const> names,
                      const char* caption) {
    // Names are at most four characters ("C#-2").
    table_.list(id, variable, names, 4, caption, kind_list_note);
    const int16_t up = next_spin();
    table_.spin(up, int16_t(up + 1));
}

bool EventTable::run(QWidget* owner, MessagePresenter& presenter) {
    // Built only now, because the descriptor has to include the fields added since the
    // constructor.
    EventTableDialog dialog(table_, song_, presenter, owner);
    return dialog.exec() == result_ok;
}

uint32_t EventTable::time() const {
    const Bbt at{uint32_t(bar_), uint32_t(beat_), uint32_t(tick_)};
    return bbt_to_ticks(song_.metermap, song_.songinfo.resolution, at);
}

// Only the high four bits of `kind` count: 0xB0 with channel 4 typed gives 0xB3.
uint8_t EventTable::status(uint8_t kind) const {
    return uint8_t((kind & 0xF0) | ((channel_ - 1) & 0x0F));
}

EventTableDialog::EventTableDialog(DialogTable& table, const Song& song,
                                   MessagePresenter& presenter, QWidget* parent)
    : TableDialog(table.descriptor(), table.memory(), presenter, &table.look(), parent),
      song_(song), presenter_(presenter) {}

void EventTableDialog::accept() {
    if (time_valid()) TableDialog::accept();
}

void EventTableDialog::refuse_field(int16_t id) {
    report_message(presenter_, this, msg_out_of_range);
    QWidget* w = control(id);
    // A cast of a null control gives null, so a missing control or one that is no line edit skips
    // the selection.
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
    if (w) w->setFocus();
}

// The bar goes first because it decides the meter for the other two: beat 4 may pass the song-wide
// limit and still be refused in a bar of three beats.
bool EventTableDialog::time_valid() {
    auto value = [this](int16_t id) -> std::optional<long> {
        auto* edit = qobject_cast<QLineEdit*>(control(id));
        return edit ? read_integer(edit->text()) : std::nullopt;
    };
    const std::optional<long> bar = value(id_time_bar);
    if (!bar || *bar < 1 || *bar > 999) {
        refuse_field(id_time_bar);
        return false;
    }
    const MeterEntry& m = meter_at_bar(song_.metermap, uint32_t(*bar));
    const BbtLimits limits = bbt_limits(m.beats, m.unit, song_.songinfo.resolution);
    if (!value(id_time_beat) || !limits.beat.contains(*value(id_time_beat))) {
        refuse_field(id_time_beat);
        return false;
    }
    if (!value(id_time_tick) || !limits.tick.contains(*value(id_time_tick))) {
        refuse_field(id_time_tick);
        return false;
    }
    return true;
}

} // namespace virella

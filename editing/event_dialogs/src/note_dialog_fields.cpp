// The Note dialog's fields at work: their limits under the meter of the typed bar, the checks
// of OK, the spin buttons, the note-value buttons and MIDI learn.
#include "note_dialog.h"

#include "dialogs/message_presenter.h"
#include "dialogs/table_dialog.h"
#include "notes/note_names.h"

#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>

namespace virella {

std::optional<long> NoteDialog::number(Field f) const {
    return read_integer(fields_[size_t(f)]->text());
}

std::optional<int> NoteDialog::key() const {
    return names_.number_of(fields_[name]->text().toLatin1().toStdString(), 127);
}

uint32_t NoteDialog::bar_typed() const {
    const std::optional<long> b = number(bar);
    if (b && *b >= 1 && *b <= 999) return uint32_t(*b);
    return ticks_to_bbt(song_.metermap, song_.songinfo.resolution, initial_.time).bar;
}

const MeterEntry& NoteDialog::meter() const {
    return meter_at_bar(song_.metermap, bar_typed());
}

FieldLimits NoteDialog::limits(Field f) const {
    const MeterEntry& m = meter();
    const BbtLimits at = bbt_limits(m.beats, m.unit, song_.songinfo.resolution);
    switch (f) {
    case bar:
        return at.bar;
    case beat:
        return at.beat;
    case tick:
    case dur_ticks:
        return at.tick;
    case velocity:
        return {1, 127}; // a note-on of velocity 0 is a note-off: the note would have no start
    case dur_bars:
        return {0, 999};
    case dur_beats:
        return {0, at.beat.maximum};
    case channel:
        return {1, 16};
    case name:
        break;
    }
    return {0, 127};
}

bool NoteDialog::valid(Field f) const {
    if (f == name) return key().has_value();
    const std::optional<long> n = number(f);
    return n && limits(f).contains(*n);
}

void NoteDialog::accept() {
    for (int f = bar; f <= channel; ++f) {
        if (valid(Field(f))) continue;
        report_message(presenter_, this, msg_invalid_entry);
        fields_[size_t(f)]->selectAll();
        fields_[size_t(f)]->setFocus();
        return; // the dialog stays open
    }
    const uint16_t resolution = song_.songinfo.resolution;
    const uint32_t at_bar = uint32_t(*number(bar));
    answer_.status = uint8_t(0x90 | ((*number(channel) - 1) & 0x0F));
    answer_.time = bbt_to_ticks(song_.metermap, resolution,
                                Bbt{at_bar, uint32_t(*number(beat)), uint32_t(*number(tick))});
    answer_.data1 = uint8_t(*key());
    answer_.data2 = uint8_t(*number(velocity));
    const BbtLength length{uint32_t(*number(dur_bars)), uint32_t(*number(dur_beats)),
                           uint32_t(*number(dur_ticks))};
    answer_.duration = length_ticks(song_.metermap, resolution, at_bar, length);
    done(QDialog::Accepted);
}

void NoteDialog::spin(int id) {
    const int offset = id - id_note_spin_1;
    if (offset < 0 || offset >= 2 * kNoteFields) return;
    step(Field(offset / 2), offset % 2 == 0 ? +1 : -1);
}

// One step up or down, wrapping at the ends of the field's range. An unreadable number counts
// as 0; a note name that is none of the names stays as it is.
void NoteDialog::step(Field f, int delta) {
    QLineEdit* edit = fields_[size_t(f)];
    if (f == name) {
        const std::optional<int> k = key();
        if (!k) return;
        const int next = (*k + delta + 128) % 128;
        edit->setText(QString::fromStdString(names_.name(next)));
        return;
    }
    const FieldLimits l = limits(f);
    long v = number(f).value_or(0) + delta;
    if (v > l.maximum) v = l.minimum;
    if (v < l.minimum) v = l.maximum;
    edit->setText(QString::number(v));
}

// The value minus one tick, so that the next note on the grid does not touch this one; a
// dotted value is one and a half times as long. The length is measured with the meter at the
// typed time, the place it is converted back at.
void NoteDialog::set_note_value(int index) {
    const uint32_t quarter = song_.songinfo.resolution;
    uint32_t ticks = quarter * 4 >> index;
    if (dotted_->isChecked()) ticks += ticks / 2;
    ticks = ticks > 0 ? ticks - 1 : 0;
    const uint32_t start = valid(bar) && valid(beat) && valid(tick)
                               ? bbt_to_ticks(song_.metermap, quarter,
                                              Bbt{uint32_t(*number(bar)), uint32_t(*number(beat)),
                                                  uint32_t(*number(tick))})
                               : initial_.time;
    const BbtLength length = length_parts(song_.metermap, quarter, start, ticks);
    fields_[dur_bars]->setText(QString::number(length.bars));
    fields_[dur_beats]->setText(QString::number(length.beats));
    fields_[dur_ticks]->setText(QString::number(length.ticks));
}

bool NoteDialog::midi_command(uint16_t command, uint32_t param) {
    if (command != midi_note_on) return true;
    QWidget* focused = focusWidget();
    if (focused == fields_[name])
        fields_[name]->setText(QString::fromStdString(names_.name(int(param >> 8 & 0x7F))));
    else if (focused == fields_[velocity])
        fields_[velocity]->setText(QString::number(param & 0x7F));
    return true;
}

} // namespace virella

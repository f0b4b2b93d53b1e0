// Building the Note dialog and filling it from the note.
#include "note_dialog.h"

#include "dialog_runs.h"
#include "note_value_glyph.h"
#include "notes/note_names.h"
#include "spinctl/incbutton.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace virella {

// The answer starts as a copy of the event, so fields that accept() does not set keep their
// values. build() has to come before load(), which writes into the line edits it creates.
NoteDialog::NoteDialog(const EventDialogContext& context, const EventFields& initial,
                       QWidget* parent)
    : QDialog(parent), song_(context.song), names_(context.names), presenter_(context.presenter),
      initial_(initial), answer_(initial) {
    setObjectName(QString::fromLatin1(kNoteDialog));
    setWindowTitle(QStringLiteral("Note"));
    build();
    load(initial);
}

QLineEdit* NoteDialog::make_field(Field f, int limit) {
    auto* edit = new QLineEdit(this);
    // The id is the first field's id plus the enum value, so the order of Field has to match the
    // order of the ids.
    edit->setObjectName(QStringLiteral("edit %1").arg(int(id_note_bar) + int(f)));
    edit->setMaxLength(limit);
    // As wide as the characters it takes.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (limit + 1) + 16);
    fields_[size_t(f)] = edit;
    return edit;
}

// Needs make_field() to have run for `f`. The pair of ids encodes the field for spin(), which
// halves the offset: velocity is field 4, so its buttons have offsets 8 (up) and 9 (down), and
// both halve to 4.
void NoteDialog::add_spins(QHBoxLayout* line, Field f) {
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    const int up = id_note_spin_1 + 2 * f;
    for (int id : {up, up + 1}) {
        auto* b = new spinctl::IncButton(id, id == up ? spinctl::IB_UP : spinctl::IB_DOWN, this);
        b->setFixedSize(16, 11);
        connect(b, &spinctl::IncButton::command, this, &NoteDialog::spin);
        column->addWidget(b);
    }
    line->addWidget(fields_[size_t(f)]);
    line->addLayout(column);
}

// Without a caption the first column stays empty, as for the note-value buttons. The buddy gets
// the focus when the caption's "&" shortcut is pressed. The caller fills the row that is returned.
QHBoxLayout* NoteDialog::row(QGridLayout* grid, int line, const char* caption, QWidget* buddy) {
    if (caption) {
        auto* label = new QLabel(QString::fromLatin1(caption), this);
        label->setBuddy(buddy);
        grid->addWidget(label, line, 0);
    }
    auto* r = new QHBoxLayout;
    grid->addLayout(r, line, 1);
    return r;
}

// The index v is also the shift in set_note_value(): at 480 ticks per quarter, button 3 gives 1920
// >> 3 = 240 ticks, entered as 239.
void NoteDialog::add_note_values(QHBoxLayout* line) {
    const QColor ink = palette().color(QPalette::ButtonText);
    for (int v = 0; v < kNoteValues; ++v) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("button %1").arg(id_whole_note + v));
        b->setIcon(QIcon(note_value_glyph(v, ink, devicePixelRatioF())));
        // The same size as the glyph's own drawing area, so the icon needs no scaling.
        b->setIconSize(QSize(22, 30));
        b->setToolTip(QString::fromLatin1(note_value_name(v)));
        b->setAccessibleName(b->toolTip());
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press the focused one instead of OK.
        b->setAutoDefault(false);
        b->setFixedSize(34, 40);
        connect(b, &QPushButton::clicked, this, [this, v] { set_note_value(v); });
        line->addWidget(b);
    }
    dotted_ = new QCheckBox(QStringLiteral("Dotted"), this);
    dotted_->setObjectName(QStringLiteral("check %1").arg(id_dotted));
    line->addSpacing(6);
    line->addWidget(dotted_);
}

// All line edits are made before any spin button. add_spins() and the captions' buddies need them,
// and Qt's default tab order follows creation, so Tab walks through the fields in Field order
// first.
void NoteDialog::build() {
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top->addLayout(grid);
    // Bars of five places, so that a bar past 999 shows whole and is refused rather than cut
    // to another bar; beats up to 255, ticks up to four digits; "C#-2" is the longest name.
    make_field(bar, 5);
    make_field(beat, 3);
    make_field(tick, 4);
    make_field(name, 4);
    make_field(velocity, 3);
    make_field(dur_bars, 3);
    make_field(dur_beats, 3);
    make_field(dur_ticks, 4);
    make_field(channel, 2);

    QHBoxLayout* when = row(grid, 0, "&Time:", fields_[bar]);
    for (Field f : {bar, beat, tick}) add_spins(when, f);
    QHBoxLayout* note = row(grid, 1, "&Note:", fields_[name]);
    add_spins(note, name);
    QHBoxLayout* loud = row(grid, 2, "&Velocity:", fields_[velocity]);
    add_spins(loud, velocity);
    QHBoxLayout* length = row(grid, 3, "&Duration:", fields_[dur_bars]);
    for (Field f : {dur_bars, dur_beats, dur_ticks}) add_spins(length, f);
    QHBoxLayout* values = row(grid, 4, nullptr, nullptr);
    add_note_values(values);
    QHBoxLayout* chan = row(grid, 5, "&Channel:", fields_[channel]);
    add_spins(chan, channel);
    // The stretch goes in last, after each row has its widgets, and so keeps them packed to the
    // left.
    for (QHBoxLayout* r : {when, note, loud, length, values, chan}) r->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (auto [id, text] : {std::pair{1, "OK"}, std::pair{2, "Cancel"}}) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QStringLiteral("button %1").arg(id));
        // With OK as the only default button, Enter means OK even while Cancel has the focus.
        b->setAutoDefault(false);
        b->setDefault(id == 1);
        // OK runs the field checks and may leave the dialog open; Cancel closes it without
        // touching the answer.
        connect(b, &QPushButton::clicked, this, id == 1 ? &NoteDialog::accept : &QDialog::reject);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);
}

void NoteDialog::load(const EventFields& e) {
    const uint16_t resolution = song_.songinfo.resolution;
    const Bbt at = ticks_to_bbt(song_.metermap, resolution, e.time);
    // The split depends on where the note starts, since the length of a bar follows the meter in
    // force there. accept() converts back from the typed bar.
    const BbtLength length = length_parts(song_.metermap, resolution, e.time, e.duration);
    const std::pair<Field, uint32_t> numbers[] = {{bar, at.bar},
                                                  {beat, at.beat},
                                                  {tick, at.tick},
                                                  {velocity, e.data2},
                                                  {dur_bars, length.bars},
                                                  {dur_beats, length.beats},
                                                  {dur_ticks, length.ticks},
                                                  {channel, (e.status & 0x0F) + 1u}};
    for (auto [f, v] : numbers) fields_[size_t(f)]->setText(QString::number(v));
    // The mask keeps the number within the 128 note names.
    fields_[name]->setText(QString::fromStdString(names_.name(e.data1 & 0x7F)));
}

void NoteDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt sends a show event again when a minimised window is restored; without the flag that would
    // take the focus away from the field being edited.
    if (shown_) return;
    shown_ = true;
    fields_[bar]->selectAll();
    fields_[bar]->setFocus();
}

std::optional<EventFields> run_note_dialog(QWidget* owner, const EventDialogContext& context,
                                           const EventFields& initial) {
    NoteDialog dialog(context, initial, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The optional takes a copy of the answer before the dialog that owns it is destroyed.
    return dialog.answer();
}

} // namespace virella

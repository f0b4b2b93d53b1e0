/*
 * Edits an event filter through text fields whose meaning depends on the chosen event kind. The
 * constructor builds the controls and then loads filter_ into them; from there look() turns the
 * kind list's current index into the labels, ranges and visibility that showing, stepping and
 * reading all use. Spins, lists and MIDI input change only the controls. OK gathers them into a
 * copy of the filter, which replaces filter_ once every read has succeeded.
 */
#include "region_dialogs/event_filter_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

namespace virella::region_dialogs {

using editing::Compare;
using editing::FilterKind;

namespace {
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

enum MidiInput : uint16_t { note_on = 1200, control_change = 1201, program_change = 1202 };
} // namespace

EventFilterDialog::EventFilterDialog(const editing::EventFilter& filter, const NoteNames& names,
                                     MessagePresenter& presenter, QWidget* parent)
    : QDialog(parent), filter_(filter), names_(names), presenter_(presenter) {
    build();
    show_filter();
}

GroupLook EventFilterDialog::look(int g) const {
    // The index is cast, so the kind list must keep the order of the FilterKind values.
    return group_look(FilterKind(kind_->currentIndex()), FilterGroup(g));
}

FieldRange EventFilterDialog::range_of(const QLineEdit* field) const {
    // A group field's range follows the kind chosen now, so the same text can be a note name under
    // one kind and a number under another.
    for (int g = 0; g < kFilterGroups; ++g) {
        if (field == groups_[size_t(g)].low) return look(g).low;
        if (field == groups_[size_t(g)].high) return look(g).high;
    }
    return field == window_ ? kWindowRange : kBeatRange;
}

void EventFilterDialog::show_group(int g, int64_t low, int64_t high) {
    const GroupLook l = look(g);
    Group& grp = groups_[size_t(g)];
    grp.box->setVisible(l.shown);
    grp.box->setTitle(qs(l.label));
    grp.low->setText(qs(field_text(l.low, low, names_)));
    grp.high->setText(qs(field_text(l.high, high, names_)));
    // Enabling depends on the comparison list, so that list must already hold its choice when a
    // group is shown.
    compare_chosen(g);
}

void EventFilterDialog::show_filter() {
    const editing::EventFilter& f = filter_;
    // The kind goes first because show_group formats its bounds through look(). Setting the index
    // from code does not emit activated, so kind_chosen does not run and replace the stored bounds
    // with fresh ones.
    kind_->setCurrentIndex(int(f.kind));
    const Compare how[kFilterGroups] = {f.data1, f.data2, f.duration, f.channel};
    for (int g = 0; g < kFilterGroups; ++g)
        groups_[size_t(g)].compare->setCurrentIndex(int(how[g]));
    show_group(0, f.data1_low, f.data1_high);
    show_group(1, f.data2_low, f.data2_high);
    show_group(2, f.duration_low, f.duration_high);
    show_group(3, f.channel_low, f.channel_high);
    beat_->setChecked(f.beat_window);
    beat_from_->setText(QString::number(f.beat_from));
    beat_to_->setText(QString::number(f.beat_to));
    window_->setText(QString::number(f.window));
    // setChecked does not emit clicked, so the beat fields are enabled or disabled by hand here.
    beat_toggled();
}

// Only the bounds are reloaded; each group keeps its comparison. The index argument is not needed,
// as look() asks the list itself.
void EventFilterDialog::kind_chosen(int) {
    for (int g = 0; g < kFilterGroups; ++g) {
        const GroupLook l = look(g);
        show_group(g, l.fresh_low, l.fresh_high);
    }
}

void EventFilterDialog::compare_chosen(int g) {
    const Group& grp = groups_[size_t(g)];
    const Compare how = Compare(grp.compare->currentIndex());
    grp.low->setEnabled(uses_low(how));
    grp.high->setEnabled(uses_high(how));
}

void EventFilterDialog::beat_toggled() {
    for (QLineEdit* e : {beat_from_, beat_to_, window_}) e->setEnabled(beat_->isChecked());
}

void EventFilterDialog::step(QLineEdit* field, int delta) {
    // The spins stay enabled when their field is not, so the test has to be made here.
    if (!field->isEnabled()) return;
    field->setText(qs(step_field(range_of(field), field->text().toStdString(), delta, names_)));
}

void EventFilterDialog::new_pressed() {
    editing::EventFilter shown = filter_;
    // Of the controls, only the beat check is carried into the new filter; other unsaved choices
    // on screen are overwritten by show_filter.
    shown.beat_window = beat_->isChecked();
    filter_ = editing::new_filter(shown);
    show_filter();
}

void EventFilterDialog::refuse(QLineEdit* field, Msg why) {
    const std::string_view text = message_text(why);
    presenter_.show(this, qs(text), kMessageTitle, MessageButtons::ok, MessageIcon::none);
    field->setFocus();
    field->selectAll();
}

// The caller passes value holding the stored bound, so leaving it untouched keeps that bound.
bool EventFilterDialog::read(QLineEdit* field, int64_t& value) {
    const FieldValue v = read_field(range_of(field), field->text().toStdString(), names_);
    if (!field->isEnabled()) {
        // A field not in use keeps what it held unless its text still reads.
        if (v.refusal == Msg::none) value = v.value;
        return true;
    }
    if (v.refusal != Msg::none) {
        refuse(field, v.refusal);
        return false;
    }
    value = v.value;
    return true;
}

void EventFilterDialog::accept() {
    // Working on a copy means that a refusal halfway through leaves filter_ as it was and the
    // dialog open.
    editing::EventFilter f = filter_;
    f.kind = FilterKind(kind_->currentIndex());
    Compare* how[kFilterGroups] = {&f.data1, &f.data2, &f.duration, &f.channel};
    // int64_t holds every bound, up to the 32-bit duration_high, so one read() serves members of
    // different types.
    int64_t low[kFilterGroups] = {f.data1_low, f.data2_low, f.duration_low, f.channel_low};
    int64_t high[kFilterGroups] = {f.data1_high, f.data2_high, int64_t(f.duration_high),
                                   f.channel_high};
    for (int g = 0; g < kFilterGroups; ++g) {
        const Group& grp = groups_[size_t(g)];
        // A hidden group keeps its stored comparison and bounds.
        if (!look(g).shown) continue;
        *how[g] = Compare(grp.compare->currentIndex());
        // The || stops at the first refusal, so the user sees one message and the focus stays on
        // that field.
        if (!read(grp.low, low[g]) || !read(grp.high, high[g])) return;
    }
    int64_t from = f.beat_from, to = f.beat_to, window = f.window;
    if (!read(beat_from_, from) || !read(beat_to_, to) || !read(window_, window)) return;
    f.data1_low = int16_t(low[0]);
    f.data1_high = int16_t(high[0]);
    f.data2_low = int16_t(low[1]);
    f.data2_high = int16_t(high[1]);
    f.duration_low = uint16_t(low[2]);
    f.duration_high = uint32_t(high[2]);
    f.channel_low = uint16_t(low[3]);
    f.channel_high = uint16_t(high[3]);
    f.beat_window = beat_->isChecked();
    f.beat_from = uint16_t(from);
    f.beat_to = uint16_t(to);
    f.window = uint16_t(window);
    filter_ = f;
    QDialog::accept();
}

bool EventFilterDialog::midi_command(uint16_t command, uint32_t param) {
    QWidget* focus = focusWidget();
    const Group& d1 = groups_[0];
    const Group& d2 = groups_[1];
    const bool data1 = focus && (focus == d1.low || focus == d1.high) && look(0).shown;
    const bool data2 = focus && (focus == d2.low || focus == d2.high) && look(1).shown;
    // The cast is made before the type is known; field is used only where data1 or data2 is true,
    // which proves that the focus is one of the line edits.
    auto* field = static_cast<QLineEdit*>(focus);
    const FilterKind kind = FilterKind(kind_->currentIndex());
    switch (command) {
    case note_on:
        if (kind != FilterKind::notes && kind != FilterKind::key_after_touch) break;
        // With param 0x3C64 the key is 60 and the velocity 100: a data 1 field gets the name of
        // key 60, a data 2 field the text "100".
        if (data1) field->setText(qs(names_.name(int((param >> 8) & 0x7F))));
        if (data2) field->setText(QString::number(param & 0x7F));
        break;
    case control_change:
        if (kind == FilterKind::control_change && data1)
            field->setText(QString::number(param & 0x7F));
        break;
    case program_change:
        if (kind == FilterKind::program_change && data1)
            field->setText(QString::number(param & 0x7F));
        break;
    default:
        break;
    }
    return true;
}

} // namespace virella::region_dialogs

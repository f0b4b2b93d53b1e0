// OK, Cancel, the controls' clicks, the spin buttons' steps and MIDI learn.
#include "dialogs/table_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <cstring>

namespace virella {

// Storing and checking happen in one pass in table order, so entries ahead of a refused one are
// already written when this returns.
void TableDialog::accept() {
    for (const Control& c : controls_)
        if (!store(c)) return; // the dialog stays open; later entries keep their old values
    done(result_ok);
}

void TableDialog::reject() {
    done(result_cancel);
}

// The message comes first, then the focus returns to the field with its text selected, so that
// typing replaces what was refused. A control without a line edit only gets the focus.
void TableDialog::refuse(const Control& c, int message) {
    report_message(presenter_, this, message);
    if (QLineEdit* edit = line_edit(c)) edit->selectAll();
    c.widget->setFocus();
}

// Only numbers and list texts can be refused. They are checked even when the entry has no variable
// to write to.
bool TableDialog::store(const Control& c) {
    const DialogEntry& e = c.entry;
    int16_t* value = int_variable(c);
    if (is_text_kind(e.kind)) {
        if (char* buffer = text_variable(c)) {
            // Latin-1 gives one byte per character, so the limit counts bytes and the buffer needs
            // one more for the terminator. A limit of 0 or less stores an empty string.
            const QByteArray text =
                field_text(c).toLatin1().left(std::max<int16_t>(0, e.text_limit));
            std::memcpy(buffer, text.constData(), size_t(text.size()));
            buffer[text.size()] = '\0';
        }
    } else if (is_numeric_kind(e.kind)) {
        // A text that is no number is refused like a value out of range, whatever the range.
        const std::optional<long> n = read_integer(field_text(c));
        // The range is checked on the long, before the cast below: 65537 cast first would become 1
        // and pass a range of 1 to 64.
        if (!n || *n < e.minimum || *n > e.maximum) {
            refuse(c, msg_out_of_range);
            return false;
        }
        if (value) *value = int16_t(*n);
    } else if (e.kind == kind_radio) {
        // Only the checked button of a group writes, and it writes its distance from the group's
        // first id: with ids 10 to 15, button 12 stores 2.
        if (value && static_cast<QAbstractButton*>(c.widget)->isChecked())
            *value = int16_t(e.id - e.minimum);
    } else if (e.kind == kind_check) {
        if (value) *value = static_cast<QAbstractButton*>(c.widget)->isChecked() ? 1 : 0;
    } else if (is_list_kind(e.kind)) {
        // The variable receives the string's index, not its text.
        const int index =
            list_lookup(memory_, e.strings, field_text(c).toLatin1().toStdString(), e.maximum);
        if (index < 0) {
            refuse(c, msg_invalid_entry);
            return false;
        }
        if (value) *value = int16_t(index);
    } else if (e.kind == kind_select) {
        // A combo box with nothing selected stores -1.
        if (value) *value = int16_t(static_cast<QComboBox*>(c.widget)->currentIndex());
    }
    return true;
}

// The four closing commands are tested before the table, so a control that shares one of their ids
// never reaches click().
void TableDialog::command(int id) {
    if (id == command_ok) return accept();
    if (id == command_cancel) return reject();
    if (id == command_yes) return done(result_yes);
    if (id == command_no) return done(result_no);
    for (size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i].entry.id == id) return click(i);
}

void TableDialog::click(size_t index) {
    const DialogEntry& e = controls_[index].entry;
    // For a radio button, minimum and maximum are the first and last id of its group, not limits
    // of a value. The whole group is cleared before the clicked button is set.
    if (e.kind == kind_radio) {
        for (const Control& c : controls_)
            if (c.entry.kind == kind_radio && c.entry.id >= e.minimum && c.entry.id <= e.maximum)
                static_cast<QAbstractButton*>(c.widget)->setChecked(false);
        static_cast<QAbstractButton*>(controls_[index].widget)->setChecked(true);
    } else if (e.kind == kind_spin_up && index >= 1) {
        // Arrows find their field by position: the table must list the field, then up, then down.
        // The index tests keep the unsigned subtraction from going below zero.
        step(index - 1, +1);
    } else if (e.kind == kind_spin_down && index >= 2) {
        step(index - 2, -1);
    }
    // A check box toggles itself; other kinds ignore clicks.
}

// Passing one end lands on the other, with no remainder carried: in 1 to 64, 65 gives 1 and 0
// gives 64.
static long wrap(long v, long minimum, long maximum) {
    if (v > maximum) return minimum;
    if (v < minimum) return maximum;
    return v;
}

// A numeric step changes only the text, which store() reads later; a list step writes the variable
// at once.
void TableDialog::step(size_t field, int delta) {
    const Control& c = controls_[field];
    const DialogEntry& e = c.entry;
    if (is_numeric_kind(e.kind)) {
        // Text that is no number counts as 0: in a range of 1 to 64, up shows 1, and down reaches
        // -1 and wraps to 64.
        const long v = read_integer(field_text(c)).value_or(0) + delta;
        set_field_text(c, QString::number(wrap(v, e.minimum, e.maximum)));
    } else if (is_list_kind(e.kind)) {
        const int index =
            list_lookup(memory_, e.strings, field_text(c).toLatin1().toStdString(), e.maximum);
        if (index < 0) return;
        const int next = int(wrap(index + delta, std::max<int16_t>(0, e.minimum), e.maximum));
        if (int16_t* value = int_variable(c)) *value = int16_t(next);
        if (const char* s = string_of(c, next)) set_field_text(c, QString::fromLatin1(s));
    }
}

bool TableDialog::midi_command(uint16_t command, uint32_t param) {
    if (learn_target_ == 0) return true;
    // The loop goes on after a match, so controls sharing the learned id can each take the message
    // meant for their kind.
    for (const Control& c : controls_) {
        if (c.entry.id != learn_target_) continue;
        const uint8_t k = c.entry.kind;
        // A note message holds the key in bits 8 to 15 and the velocity in the low byte: 0x3C64 is
        // key 60, velocity 100.
        if (command == midi_note_on && k == kind_list_note) {
            // A note beyond the table's last string has no name to show: ignored.
            const int note = int(param >> 8 & 0xFF);
            const char* name = string_of(c, note);
            if (!name) continue;
            if (int16_t* value = int_variable(c)) *value = int16_t(note);
            set_field_text(c, QString::fromLatin1(name));
        } else if (command == midi_note_on && k == kind_velocity) {
            set_field_text(c, QString::number(param & 0xFF));
        } else if (command == midi_control && k == kind_combo_control) {
            auto* combo = static_cast<QComboBox*>(c.widget);
            // The controller number serves as the combo index. A negative maximum is ruled out
            // first, because its unsigned cast would admit almost any number.
            const uint32_t controller = param & 0xFFFF;
            if (c.entry.maximum >= 0 && controller <= uint32_t(c.entry.maximum) &&
                int(controller) < combo->count())
                combo->setCurrentIndex(int(controller));
        } else if (command == midi_program && k == kind_program) {
            set_field_text(c, QString::number(param & 0xFF));
        }
    }
    return true;
}

} // namespace virella

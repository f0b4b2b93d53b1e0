/*
 * Converts between a dialog edit's text and a number within low and high; step() reads the text,
 * moves the value and shows it again.
 */
#include "number_field.h"

#include "controls.h"
#include "notes/note_names.h"

#include <QLineEdit>

namespace virella::setup {

namespace {
const NoteNames& names() {
    static const NoteNames table(0);
    return table;
}
} // namespace

void NumberField::show(long value) const {
    if (note && value >= 0 && value <= 127)
        edit->setText(QString::fromStdString(names().name(int(value))));
    else
        edit->setText(QString::number(value));
}

bool NumberField::read(long& value) const {
    long v = 0;
    bool ok = read_number(edit->text(), v);
    // A plain number is tried first and a note name second; both must then pass the range check.
    if (!ok && note) {
        const std::string text = edit->text().trimmed().toStdString();
        if (auto n = names().number_of(text, 127)) {
            v = *n;
            ok = true;
        }
    }
    if (!ok || v < low || v > high) return false;
    value = v;
    return true;
}

void NumberField::step(int direction) const {
    long v = low;
    if (read(v))
        v += direction;
    else
        v = direction > 0 ? low : high;
    // Wraps at the ends: with 0 to 127, 127 + 1 gives 0 and 0 - 1 gives 127.
    if (v > high) v = low;
    if (v < low) v = high;
    show(v);
}

} // namespace virella::setup

// A numeric edit of a dialog: its range, the message shown when its text is outside it, and
// how its spin buttons step it (wrapping at the ends). Note fields show and take note names
// as well as numbers.
#pragma once
#include <QString>

class QLineEdit;

namespace virella::setup {

struct NumberField {
    QLineEdit* edit = nullptr;
    long low = 0, high = 127;
    QString message;
    bool note = false;

    void show(long value) const;
    // The value typed, or false with nothing changed when it is no number in range.
    bool read(long& value) const;
    // One step up (+1) or down (-1), wrapping; an unreadable text starts from the low end.
    void step(int direction) const;
};

} // namespace virella::setup

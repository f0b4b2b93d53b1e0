/*
 * Edits the manager's metronome settings through one table of number fields, a port list and two
 * check boxes. The constructor builds fields_ from the table and ends with load(), which fills the
 * controls and remembers the number shown in each field. On OK, apply() first reads all the number
 * fields and only then sends those that differ from the remembered number. The port and the check
 * boxes have no such memory and are sent again at each successful apply(), the port only if one is
 * selected.
 */
#include "metronome_dialog.h"

#include "controls.h"
#include "midiplx/midiplx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

namespace virella::setup {

MetronomeDialog::MetronomeDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("METRODIAL"));
    setWindowTitle(QStringLiteral("Metronome Settings"));
    const QString velocity = QStringLiteral(" The Value Must be between 0 and 127 ");
    struct Row {
        int id;
        const char* label;
        int16_t selector;
        long low, high, offset;
        QString message;
        bool note;
        int up;
    };
    // The offset turns a stored number into the one shown: channel 9 in the manager appears as 10,
    // and apply() sends 10 - 1 = 9. The row order is also the order in which apply() checks the
    // fields.
    const Row rows[] = {
        {301, "Tick &Note", MS_METRONOTE, 0, 127, 0, velocity, true, 602},
        {302, "Tick &Velocity", MS_METROVELOCITY, 0, 127, 0, velocity, false, 604},
        {400, "Accent No&te", MS_ACCENTNOTE, 0, 127, 0, velocity, true, 606},
        {401, "Accent Ve&locity", MS_ACCENTVELOCITY, 0, 127, 0, velocity, false, 608},
        {402, "Note &Duration", MS_METROLENGTH, 1, 480, 0,
         QStringLiteral(" Duration Entered is out of Range "), false, 610},
        {201, "&Beats", MS_COUNTINBEATS, 0, 32000, 0,
         QStringLiteral(" Count In Entered is out of Range "), false, 612},
        {300, "&MIDI Channel", MS_METROCHANNEL, 1, 16, 1,
         QStringLiteral(" MIDI Channel Must be between 1 and 16 "), false, 614},
    };

    auto* grid = new QGridLayout;
    auto* port_label = new QLabel(QStringLiteral("Output &Port"), this);
    grid->addWidget(port_label, 0, 0);
    port_ = make_combo(this, 100);
    port_label->setBuddy(port_);
    port_->addItems(port_names(false));
    grid->addWidget(port_, 0, 1, 1, 3);
    fields_.reserve(std::size(rows));
    int row = 1;
    for (const Row& s : rows) {
        QLineEdit* edit = make_edit(this, s.id, 5);
        fields_.push_back(
            Field{NumberField{edit, s.low, s.high, s.message, s.note}, s.selector, s.offset, 0});
        // The spin buttons keep the index and not a reference, so they would still find their
        // field if the vector moved its elements.
        const size_t index = fields_.size() - 1;
        auto* label = new QLabel(QString::fromLatin1(s.label), this);
        label->setBuddy(edit);
        QLayout* spun = with_spins(this, edit, s.up, s.up + 1,
                                   [this, index](int d) { fields_[index].field.step(d); });
        if (s.id == 201) { // the count-in length sits beside its check box
            count_in_ = make_check(this, 200, QStringLiteral("&Count In"));
            grid->addWidget(count_in_, 8, 0);
            grid->addWidget(label, 8, 2, Qt::AlignRight);
            grid->addLayout(spun, 8, 3);
            // Skipping ++row leaves no gap: Note Duration is in row 5 and MIDI Channel follows in
            // row 6.
            continue;
        }
        grid->addWidget(label, row, 0);
        grid->addLayout(spun, row, 1);
        ++row;
    }
    accent_ = make_check(this, 500, QStringLiteral("&Accent"));
    grid->addWidget(accent_, 9, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(ok_cancel(this, [this] {
        if (apply()) accept();
    }));
    load();
}

void MetronomeDialog::load() {
    // A port number past the end of the list falls back to the first entry.
    port_->setCurrentIndex(INFOMIDI(MS_METROPORT) < port_->count() ? INFOMIDI(MS_METROPORT) : 0);
    for (Field& f : fields_) {
        // No count-in length reads as -1: the field starts at its lowest.
        f.loaded = std::max(f.field.low, long(INFOMIDI(f.selector)) + f.offset);
        f.field.show(f.loaded);
    }
    count_in_->setChecked(INFOMIDI(MS_COUNTIN) != 0);
    accent_->setChecked(INFOMIDI(MS_ACCENT) != 0);
}

bool MetronomeDialog::apply() {
    std::vector<long> values;
    for (const Field& f : fields_) {
        long v = 0;
        if (!f.field.read(v)) {
            show_stop(this, f.field.message);
            f.field.edit->setFocus();
            f.field.edit->selectAll();
            return false;
        }
        values.push_back(v);
    }
    if (port_->currentIndex() >= 0) SETFLAGSMIDI(MS_METROPORT, uint16_t(port_->currentIndex()));
    for (size_t i = 0; i < fields_.size(); ++i) {
        Field& f = fields_[i];
        // A count-in of -1 is shown and remembered as 0, so if left untouched it compares equal
        // here and stays -1 in the manager.
        if (values[i] == f.loaded) continue;
        SETFLAGSMIDI(f.selector, uint16_t(values[i] - f.offset));
        // A further apply() then sends only what changed after this one.
        f.loaded = values[i];
    }
    SETFLAGSMIDI(MS_COUNTIN, count_in_->isChecked() ? 1 : 0);
    SETFLAGSMIDI(MS_ACCENT, accent_->isChecked() ? 1 : 0);
    return true;
}

} // namespace virella::setup

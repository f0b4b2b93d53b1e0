// The spin-field template of controls.h.
#pragma once
#include "spinctl/incbutton.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace virella::setup::map_controls {

// Lays out one grid row of label, field and a stacked pair of spin buttons, whose presses all
// reach the caller's step function with the button's identifier.
template <typename Step>
void add_spin_field(QGridLayout* grid, int row, const QString& label, QLineEdit* field, int up_id,
                    Step step) {
    // The field must already have a parent, which also owns the label and buttons and, as context,
    // ends the connections.
    QWidget* parent = field->parentWidget();
    grid->addWidget(make_label(parent, label, field), row, 0);
    grid->addWidget(field, row, 1);
    auto* pair = new QVBoxLayout;
    pair->setSpacing(0);
    for (int id : {up_id, up_id + 10}) {
        auto* b =
            new spinctl::IncButton(id, id == up_id ? spinctl::IB_UP : spinctl::IB_DOWN, parent);
        QObject::connect(b, &spinctl::IncButton::command, parent, step);
        pair->addWidget(b);
    }
    grid->addLayout(pair, row, 2);
}

} // namespace virella::setup::map_controls

/*
 * Edits a set of user settings on a copy. The constructor fills the controls from the values it is
 * given, and values() builds a new set from what the controls show. OK and Cancel only set the
 * dialog's result, so the caller has to fetch the settings through values().
 */
#include "dialogs/user_setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace virella {

namespace {
// The parent owns the box; the id ends up in its object name, as in "check 101".
QCheckBox* check(QWidget* parent, int id, const char* text, bool on) {
    auto* b = new QCheckBox(QString::fromUtf8(text), parent);
    b->setObjectName(QStringLiteral("check %1").arg(id));
    b->setChecked(on);
    return b;
}
} // namespace

UserSetupDialog::UserSetupDialog(const UserSetupValues& v, const QStringList& methods,
                                 QWidget* parent)
    : QDialog(parent) {
    setObjectName("USER_SETUP");
    setWindowTitle("User Setup");
    layout_ = check(this, 101, "Save &Layout on Exit", v.save_layout);
    settings_ = check(this, 102, "Save &Settings on Exit", v.save_settings);
    autosave_ = check(this, 103, "&Auto-Save Song", v.autosave);
    interval_ = new QLineEdit(QString::number(v.interval), this);
    interval_->setObjectName("edit 104");
    // Unsigned minutes: digits only, as many as an unsigned word holds.
    interval_->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), interval_));
    equipment_ = new QComboBox(this);
    equipment_->setObjectName("combo 10");
    equipment_->addItems(methods);
    // This has to follow addItems(), since an index counts only among items present. One outside
    // the list, such as 5 with three methods, leaves the box without a selection.
    equipment_->setCurrentIndex(v.equipment >= 0 && v.equipment < methods.size() ? v.equipment
                                                                                 : -1);
    auto* time_label = new QLabel("Auto-Save &Time:", this);
    // The buddy receives the focus when the label's shortcut letter is used.
    time_label->setBuddy(interval_);
    auto* equipment_label = new QLabel("Default &Equipment", this);
    equipment_label->setBuddy(equipment_);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("button 1");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("button 2");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The three columns are label, field and unit; check boxes and the button row span them all.
    auto* grid = new QGridLayout(this);
    grid->addWidget(layout_, 0, 0, 1, 3);
    grid->addWidget(settings_, 1, 0, 1, 3);
    grid->addWidget(autosave_, 2, 0, 1, 3);
    grid->addWidget(time_label, 3, 0);
    grid->addWidget(interval_, 3, 1);
    grid->addWidget(new QLabel("Min.", this), 3, 2);
    grid->addWidget(equipment_label, 4, 0);
    grid->addWidget(equipment_, 4, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 5, 0, 1, 3);
}

UserSetupValues UserSetupDialog::values() const {
    UserSetupValues v;
    v.save_layout = layout_->isChecked();
    v.save_settings = settings_->isChecked();
    v.autosave = autosave_->isChecked();
    // Empty text reads as 0. Five digits can exceed 16 bits, and the mask keeps the low ones:
    // 70000 comes back as 4464.
    v.interval = interval_->text().toUInt() & 0xFFFF;
    // No selection is -1 in the combo box and is returned as 0, the first method, so an index that
    // was out of range on entry comes back as 0 unless the user picks another.
    v.equipment = std::max(0, equipment_->currentIndex());
    return v;
}

} // namespace virella

// The event filter dialog's controls and their places.
#include "region_dialogs/event_filter_dialog.h"
#include "spinctl/incbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace virella::region_dialogs {

namespace {
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
} // namespace

// A field with its caption before it and its increment and decrement spins after it.
QLineEdit* EventFilterDialog::add_field(QHBoxLayout* row, int id, const char* caption, int chars) {
    auto* edit = new QLineEdit(this);
    // The identifier is part of the object name, so a control can be found by its number.
    edit->setObjectName(QStringLiteral("edit %1").arg(id));
    // Room for chars zeros in the current font, plus 12 pixels for the frame and margins.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12);
    auto* label = new QLabel(QString::fromLatin1(caption), this);
    // The buddy makes a caption's & shortcut move the focus to the field.
    label->setBuddy(edit);
    row->addWidget(label);
    row->addWidget(edit);
    auto* spins = new QVBoxLayout;
    spins->setSpacing(0);
    for (int k = 1; k <= 2; ++k) {
        // Up takes id + 1 and down id + 2: the low field of data 2 is 121, its spins 122 and 123.
        auto* b = new spinctl::IncButton(id + k, k == 1 ? spinctl::IB_UP : spinctl::IB_DOWN, this);
        b->setFixedSize(16, 11);
        // edit and k are captured by value because both locals are gone when a click comes. step()
        // looks up the range at each click, so a change of kind needs no new connection.
        connect(b, &spinctl::IncButton::command, this,
                [this, edit, k](int) { step(edit, k == 1 ? 1 : -1); });
        spins->addWidget(b);
    }
    row->addLayout(spins);
    row->addSpacing(6);
    return edit;
}

// Must run before show_filter, which uses the widget pointers set here.
void EventFilterDialog::build() {
    setObjectName("EVTFILTER");
    setWindowTitle("Event Filter");
    auto* top = new QVBoxLayout(this);
    auto* kind_row = new QHBoxLayout;
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("combo %1").arg(id_kind));
    for (int i = 0; i < 8; ++i) kind_->addItem(qs(kind_label(i)));
    auto* kind_label_widget = new QLabel("&Event", this);
    kind_label_widget->setBuddy(kind_);
    kind_row->addWidget(kind_label_widget);
    kind_row->addWidget(kind_);
    kind_row->addStretch();
    top->addLayout(kind_row);
    // activated comes from the user's choice only, and also when the same kind is picked again,
    // which reloads its fresh bounds.
    connect(kind_, &QComboBox::activated, this, &EventFilterDialog::kind_chosen);
    for (int g = 0; g < kFilterGroups; ++g) {
        Group& grp = groups_[size_t(g)];
        grp.box = new QGroupBox(this);
        grp.box->setObjectName(QStringLiteral("group %1").arg(g + 1));
        auto* row = new QHBoxLayout(grp.box);
        grp.compare = new QComboBox(grp.box);
        grp.compare->setObjectName(QStringLiteral("combo %1").arg(compare_id(g)));
        // The index is cast to Compare, so the labels must follow that enum's order.
        for (int i = 0; i < 7; ++i) grp.compare->addItem(qs(compare_label(i)));
        row->addWidget(grp.compare);
        row->addSpacing(6);
        // Ten characters fit the largest uint32_t, 4294967295.
        const int chars = g == int(FilterGroup::duration) ? 10 : 6;
        // add_field creates its widgets under the dialog, but adding them to the box's own layout
        // makes them children of the box, so hiding the box hides them too.
        grp.low = add_field(row, low_id(g), "Low:", chars);
        grp.high = add_field(row, high_id(g), "High:", chars);
        row->addStretch();
        connect(grp.compare, &QComboBox::activated, this, [this, g] { compare_chosen(g); });
        top->addWidget(grp.box);
    }
    auto* beat_row = new QHBoxLayout;
    beat_ = new QCheckBox("Beat", this);
    beat_->setObjectName(QStringLiteral("check %1").arg(id_beat));
    connect(beat_, &QCheckBox::clicked, this, &EventFilterDialog::beat_toggled);
    beat_row->addWidget(beat_);
    beat_row->addSpacing(6);
    beat_from_ = add_field(beat_row, id_beat_from, "&From", 3);
    beat_to_ = add_field(beat_row, id_beat_to, "&To", 3);
    window_ = add_field(beat_row, id_window, "&Window", 5);
    beat_row->addStretch();
    top->addLayout(beat_row);
    auto* buttons = new QHBoxLayout;
    auto* fresh = new QPushButton("&New", this);
    fresh->setObjectName(QStringLiteral("button %1").arg(id_new));
    // A push button in a dialog is auto-default and would take Enter while focused; turning that
    // off here and for Cancel leaves Enter to OK.
    fresh->setAutoDefault(false);
    connect(fresh, &QPushButton::clicked, this, &EventFilterDialog::new_pressed);
    buttons->addWidget(fresh);
    buttons->addStretch();
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("button 1");
    ok->setDefault(true);
    // Leads to the override that reads the fields, so a refused entry keeps the dialog open.
    connect(ok, &QPushButton::clicked, this, &EventFilterDialog::accept);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("button 2");
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &EventFilterDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    // The dialog follows its layout's size hint, so it shrinks or grows when a change of kind
    // hides or shows groups, and the user cannot resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace virella::region_dialogs

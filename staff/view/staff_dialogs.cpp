/*
 * Builds the staff window's option, resolution, number and print dialogs. Each constructor copies
 * the values it is given into widgets, and a const method later reads the widgets back into a new
 * value. The caller's own settings are never written here, so a caller runs the dialog, checks
 * that it was accepted and only then takes the result. Object names identify the dialogs and many
 * of their controls.
 */
#include "staff_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace virella::staff {

namespace {

// Wires OK and Cancel to accept and reject, which set the result that exec() returns. The box is a
// child of the dialog and is destroyed with it.
QDialogButtonBox* ok_cancel(QDialog* d) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

void name(QDialog* d, const char* resource, const QString& caption) {
    d->setObjectName(QString::fromLatin1(resource));
    d->setWindowTitle(caption);
}

} // namespace

ScoreOptionsDialog::ScoreOptionsDialog(const ScoreOptions& o, QWidget* parent) : QDialog(parent) {
    name(this, "SCORE_OPTIONS", tr("Options"));
    auto* form = new QFormLayout(this);
    beaming = new QCheckBox(tr("&Enable beaming"), this);
    beaming->setObjectName("BEAM");
    beaming->setChecked(o.beaming);
    limit = new QCheckBox(tr("&Limit note value to resolution"), this);
    limit->setObjectName("LIMITRES");
    limit->setChecked(o.limit_to_resolution);
    staffs = new QComboBox(this);
    staffs->setObjectName("STAFFS");
    // The number is stored as item data as well as text, because result_options reads the data and
    // not the index.
    for (int n : {2, 4, 6, 8}) staffs->addItem(QString::number(n), n);
    // findData gives -1 for a count that isn't in the list; max turns that into index 0, which is
    // 2 staffs.
    staffs->setCurrentIndex(std::max(0, staffs->findData(o.staffs)));
    channel = new QComboBox(this);
    channel->setObjectName("DISP_CHANNEL");
    channel->addItem(QStringLiteral("ALL"));
    for (int c = 1; c <= 16; ++c) channel->addItem(QString::number(c));
    // The index is the channel number itself: 0 is "ALL" and 5 is channel 5. That relies on "ALL"
    // being added first, and result_options uses the same mapping. Values above 16 show as "ALL".
    channel->setCurrentIndex(o.shown_channel <= 16 ? o.shown_channel : 0);
    form->addRow(beaming);
    form->addRow(limit);
    auto* l1 = new QLabel(tr("&Number of Staffs:"), this);
    l1->setBuddy(staffs);
    form->addRow(l1, staffs);
    auto* l2 = new QLabel(tr("&Displayed Channel:"), this);
    l2->setBuddy(channel);
    form->addRow(l2, channel);
    form->addRow(ok_cancel(this));
}

// Starts from a default ScoreOptions and overwrites its four fields, so it can be called whether
// or not the dialog was accepted.
ScoreOptions ScoreOptionsDialog::result_options() const {
    ScoreOptions o;
    o.beaming = beaming->isChecked();
    o.limit_to_resolution = limit->isChecked();
    o.staffs = staffs->currentData().toInt();
    o.shown_channel = uint8_t(channel->currentIndex());
    return o;
}

// Keeps ppq because resolution() needs it to turn the chosen button back into ticks.
ResolutionDialog::ResolutionDialog(uint32_t initial, uint32_t ppq, QWidget* parent)
    : QDialog(parent), ppq_(ppq) {
    name(this, "RESOLUTION", tr("Resolution"));
    auto* v = new QVBoxLayout(this);
    const char* texts[6] = {"&Automatic",      "&Quarter Note",      "&Eighth Note",
                            "&Sixteenth Note", "&Thirtysecond Note", "S&ixtyfourth"};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        choice[i] = new QRadioButton(tr(texts[i]), this);
        choice[i]->setObjectName(QString::number(i));
        group->addButton(choice[i], i);
        v->addWidget(choice[i]);
    }
    // Button i stands for ppq >> (i - 1). With ppq 480 the buttons mean 480, 240, 120, 60 and 30
    // ticks, so an initial value of 120 picks button 3. A value that matches none of them,
    // including 0, leaves Automatic chosen.
    int pick = 0;
    for (int i = 1; i < 6; ++i)
        if (initial == (ppq >> (i - 1))) pick = i;
    choice[pick]->setChecked(true);
    v->addWidget(ok_cancel(this));
}

// The inverse of the constructor's search: button 2 at ppq 480 gives 240, and Automatic gives 0.
uint32_t ResolutionDialog::resolution() const {
    for (int i = 1; i < 6; ++i)
        if (choice[i]->isChecked()) return ppq_ >> (i - 1);
    return 0;
}

NumberDialog::NumberDialog(const QString& resource, const QString& caption, const QString& label,
                           int value, int low, int high, QWidget* parent)
    : QDialog(parent) {
    setObjectName(resource);
    setWindowTitle(caption);
    auto* form = new QFormLayout(this);
    spin = new QSpinBox(this);
    // The range has to be set before the value. A spin box starts with a maximum of 99 and clamps
    // what it is given, so a velocity of 127 would otherwise become 99.
    spin->setRange(low, high);
    spin->setValue(value);
    auto* l = new QLabel(label, this);
    l->setBuddy(spin);
    form->addRow(l, spin);
    form->addRow(ok_cancel(this));
}

int NumberDialog::value() const {
    return spin->value();
}

PrintDialog::PrintDialog(const PrintOptions& o, QWidget* parent) : QDialog(parent) {
    name(this, "PRINT", tr("Print"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    title = new QLineEdit(o.title, this);
    title->setObjectName("101");
    // Also cuts a longer initial text; result_options applies the same limit of 40 again when it
    // reads the field.
    title->setMaxLength(40);
    author = new QLineEdit(o.author, this);
    author->setObjectName("102");
    author->setMaxLength(40);
    auto* lt = new QLabel(tr("&Title:"), this);
    lt->setBuddy(title);
    auto* la = new QLabel(tr("&Author:"), this);
    la->setBuddy(author);
    form->addRow(lt, title);
    form->addRow(la, author);
    v->addLayout(form);
    track_name = new QCheckBox(tr("Show Track &Name"), this);
    track_name->setObjectName("103");
    track_name->setChecked(o.track_name);
    instrument_name = new QCheckBox(tr("Show &Instrument Name"), this);
    instrument_name->setObjectName("104");
    instrument_name->setChecked(o.instrument_name);
    true_type = new QCheckBox(tr("&Use TrueType Font"), this);
    true_type->setObjectName("109");
    true_type->setChecked(o.true_type);
    v->addWidget(track_name);
    v->addWidget(instrument_name);
    v->addWidget(true_type);
    auto* range = new QGroupBox(tr("Page Range"), this);
    auto* rv = new QVBoxLayout(range);
    // The three range buttons share the group box as parent, which is what makes Qt treat them as
    // mutually exclusive.
    current = new QRadioButton(tr("&Current Page"), range);
    current->setObjectName("105");
    all = new QRadioButton(tr("&All Pages"), range);
    all->setObjectName("106");
    count = new QRadioButton(tr("Number of &Pages:"), range);
    count->setObjectName("107");
    pages = new QSpinBox(range);
    pages->setObjectName("108");
    // The upper limit equals the 999 that page_count() returns for "All Pages".
    pages->setRange(1, 999);
    pages->setValue(std::max(o.pages, 1));
    rv->addWidget(current);
    rv->addWidget(all);
    auto* row = new QHBoxLayout;
    row->addWidget(count);
    row->addWidget(pages);
    rv->addLayout(row);
    (o.range == PrintOptions::Range::all     ? all
     : o.range == PrintOptions::Range::count ? count
                                             : current)
        ->setChecked(true);
    v->addWidget(range);
    v->addWidget(ok_cancel(this));
}

// Reads each widget into a fresh PrintOptions; the constructor reverses this, so feeding the
// result back in shows the same choices.
PrintOptions PrintDialog::result_options() const {
    PrintOptions o;
    o.title = title->text().left(40);
    o.author = author->text().left(40);
    o.track_name = track_name->isChecked();
    o.instrument_name = instrument_name->isChecked();
    o.true_type = true_type->isChecked();
    // Falls back to the current page if neither of the other buttons is checked.
    o.range = all->isChecked()     ? PrintOptions::Range::all
              : count->isChecked() ? PrintOptions::Range::count
                                   : PrintOptions::Range::current;
    // Stored for each range, so the number survives for the next dialog; page_count() uses it only
    // when the range is count.
    o.pages = pages->value();
    return o;
}

} // namespace virella::staff

/*
 * Shows the track dialogs one at a time and turns what the user picked into a plain value. Each
 * function builds its dialog on the stack, presets it from the caller's current value, blocks in
 * exec() and reads the controls after OK. Cancel gives an empty optional, and the song is not
 * changed here. The controls are children of the dialog and are deleted with it, so results are
 * copied out before the function returns.
 */
#include "qt_track_dialogs.h"

#include "dialogs/message_presenter.h"
#include "links_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>

namespace virella {

namespace {

// Call it after the dialog's other rows are in the layout, since the box is appended at the end.
// Its signals close the dialog, which is what ends the caller's exec().
QDialogButtonBox* ok_cancel(QDialog& d, QLayout* layout) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    box->button(QDialogButtonBox::Ok)->setObjectName("button 1");
    box->button(QDialogButtonBox::Cancel)->setObjectName("button 2");
    QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(box);
    return box;
}

// Returns the 0-based position of the chosen text. A checked value that matches no position, such
// as -1, leaves all buttons off; OK without a choice then gives nothing, as checkedId() is -1.
std::optional<int> radio_dialog(QWidget* owner, const char* name, const char* title,
                                std::initializer_list<const char*> texts, int checked) {
    QDialog d(owner);
    d.setObjectName(name);
    d.setWindowTitle(title);
    auto* column = new QVBoxLayout(&d);
    // Declared after the dialog so that it is destroyed first; as a child still alive when the
    // dialog goes, it would be deleted by its parent although it lives on the stack.
    QButtonGroup group(&d);
    int i = 0;
    for (const char* t : texts) {
        auto* r = new QRadioButton(t, &d);
        r->setObjectName(QStringLiteral("radio %1").arg(101 + i));
        r->setChecked(i == checked);
        group.addButton(r, i++);
        column->addWidget(r);
    }
    ok_cancel(d, column);
    if (d.exec() != QDialog::Accepted || group.checkedId() < 0) return std::nullopt;
    return group.checkedId();
}

struct ValueRange {
    const char* name;
    const char* title;
    const char* caption;
    int minimum, maximum;
    bool has_enable;
};

// Columns without a case of their own get the port dialog. Its top value is the last 0-based port:
// 4 ports give 0 to 3, and 0 ports give 0 to 0 instead of a negative maximum.
ValueRange range_of(int column, int ports) {
    switch (column) {
    case col_chan:
        return {"TRKCHAN", "Track Channel", "&Channel:", 1, 16, true};
    case col_pitch:
        return {"TRKPITCH", "Track Pitch Transpose", "Amount:", -127, 127, false};
    case col_bank:
        return {"TRKBANK", "Track Bank", "&Bank:", 0, 16383, true};
    case col_patch:
        return {"TRKPATCH", "Track Patch", "&Patch:", 0, 127, true};
    case col_vol:
        return {"TRKVOLUME", "Track Volume", "&Volume:", 0, 127, true};
    case col_pan:
        return {"TRKPAN", "Track Pan", "Pan:", -64, 64, false};
    default:
        return {"TRKPORT", "Track Port", "Port:", 0, std::max(0, ports - 1), false};
    }
}

} // namespace

// The list row is the 0-based track index, so the row is returned as it is; the text alone shows
// the number from 1. A double click counts as OK.
std::optional<int> QtTrackDialogs::select_track(QWidget* owner, const Song& song, int preselected) {
    QDialog d(owner);
    d.setObjectName("TRKSELECT");
    d.setWindowTitle("Track Select");
    auto* column = new QVBoxLayout(&d);
    auto* list = new QListWidget(&d);
    list->setObjectName("list 101");
    for (int t = 0; t < kTracks; ++t) {
        const TrkInfo& info = song.trkinfo[size_t(t)];
        // strnlen() stops after 21 characters, so a name that fills its field without a terminator
        // is not read past it. The temporary string adds the terminator that %s needs and lives
        // until the call is done.
        list->addItem(QString::asprintf("%2d: %s", t + 1,
                                        std::string(info.name, strnlen(info.name, 21)).c_str()));
    }
    list->setCurrentRow(preselected);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);
    column->addWidget(list);
    ok_cancel(d, column);
    if (d.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
    return list->currentRow();
}

std::optional<int> QtTrackDialogs::port(QWidget* owner, const std::vector<std::string>& outputs,
                                        int initial) {
    QDialog d(owner);
    d.setObjectName("TRKPORT");
    d.setWindowTitle("Track Port");
    auto* column = new QVBoxLayout(&d);
    auto* list = new QListWidget(&d);
    list->setObjectName("list 101");
    for (const std::string& o : outputs) list->addItem(QString::fromLatin1(o.c_str()));
    // An initial port past the end selects the last entry: 7 with 3 outputs gives row 2. The empty
    // list is handled apart because clamp() needs a lower bound not above the upper one; OK then
    // returns nothing.
    list->setCurrentRow(outputs.empty() ? -1 : std::clamp(initial, 0, int(outputs.size()) - 1));
    column->addWidget(list);
    ok_cancel(d, column);
    if (d.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
    return list->currentRow();
}

std::optional<StripChoice> QtTrackDialogs::strip(QWidget* owner, const StripChoice& last) {
    QDialog d(owner);
    d.setObjectName("STRIP");
    d.setWindowTitle("Event Type");
    auto* column = new QVBoxLayout(&d);
    QButtonGroup group(&d);
    // The order must match the values of StripKind: the index is compared with last.kind to preset
    // a button and is cast back to StripKind for the result.
    const char* kinds[] = {
        "&Note",           "Channel &After Touch", "&Key After Touch", "Pitch &Bend",
        "&Control Change", "&Program Change",      "&System Exclusive"};
    for (int i = 0; i < 7; ++i) {
        auto* r = new QRadioButton(kinds[i], &d);
        r->setObjectName(QStringLiteral("radio %1").arg(101 + i));
        r->setChecked(i == int(last.kind));
        group.addButton(r, i);
        column->addWidget(r);
    }
    auto* channel = new QComboBox(&d);
    channel->setObjectName("combo 110");
    channel->addItem("ALL");
    for (int c = 1; c <= 16; ++c) channel->addItem(QString::number(c));
    // The index is the channel itself, because ALL takes index 0 and channel 1 follows at index 1.
    channel->setCurrentIndex(last.channel);
    auto* form = new QFormLayout;
    form->addRow("C&hannel:", channel);
    column->addLayout(form);
    ok_cancel(d, column);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return StripChoice{StripKind(group.checkedId()), channel->currentIndex()};
}

std::optional<LinksList> QtTrackDialogs::links(QWidget* owner, const LinksList& list) {
    LinksDialog d(list, presenter_, owner);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    // list() refers to a member of the local dialog, so the list is copied into the result before
    // the dialog is destroyed.
    return d.list();
}

// Statuses count from 1 and radio buttons from 0: status 2 checks button 1, and button 1 comes
// back as 2. Other initial values check neither button, and OK without a choice returns nothing.
std::optional<int> QtTrackDialogs::status(QWidget* owner, int initial) {
    const auto r = radio_dialog(owner, "TRKSTATUS", "Track Status", {"&Play", "&Mute"},
                                initial == 1   ? 0
                                : initial == 2 ? 1
                                               : -1);
    if (!r) return std::nullopt;
    return *r + 1;
}

std::optional<int> QtTrackDialogs::mode(QWidget* owner, int initial) {
    // Modes count from 0 in the order of these texts, so no conversion is needed; reordering them
    // would change the stored meaning.
    return radio_dialog(owner, "TRKMODE", "Track Mode", {"&Linear", "L&oop", "L&ink"}, initial);
}

std::optional<std::string> QtTrackDialogs::name(QWidget* owner, const std::string& initial) {
    QDialog d(owner);
    d.setObjectName("TRKNAME");
    d.setWindowTitle("Track Name");
    auto* column = new QVBoxLayout(&d);
    auto* form = new QFormLayout;
    auto* edit = new QLineEdit(QString::fromLatin1(initial.c_str()), &d);
    edit->setObjectName("edit 101");
    // With a terminator, 20 characters take 21 bytes, the length select_track() reads at most;
    // Latin-1 keeps one byte per character.
    edit->setMaxLength(20);
    form->addRow("Name:", edit);
    column->addLayout(form);
    ok_cancel(d, column);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return edit->text().toLatin1().toStdString();
}

std::optional<ValueChoice> QtTrackDialogs::value(QWidget* owner, int column,
                                                 const ValueChoice& initial, int output_ports) {
    const ValueRange r = range_of(column, output_ports);
    QDialog d(owner);
    d.setObjectName(r.name);
    d.setWindowTitle(r.title);
    auto* layout = new QVBoxLayout(&d);
    auto* form = new QFormLayout;
    auto* spin = new QSpinBox(&d);
    spin->setObjectName("edit 101");
    // The range comes before the value, since setValue() cuts to the range in force: under the
    // spin box's default of 0 to 99, bank 5000 would become 99.
    spin->setRange(r.minimum, r.maximum);
    spin->setWrapping(true); // the spin buttons wrap at the ends of the range
    spin->setValue(initial.value);
    form->addRow(r.caption, spin);
    QCheckBox* enable = nullptr;
    if (r.has_enable) {
        enable = new QCheckBox("&Enable", &d);
        enable->setObjectName("check 102");
        enable->setChecked(initial.enabled);
        spin->setEnabled(initial.enabled);
        // Connected after the initial setChecked(), so presetting the box does not move the focus;
        // a later tick by the user puts the cursor in the number, ready to overtype.
        QObject::connect(enable, &QCheckBox::toggled, spin, [spin](bool on) {
            spin->setEnabled(on);
            if (on) {
                spin->setFocus();
                spin->selectAll();
            }
        });
        form->addRow(enable);
    }
    layout->addLayout(form);
    ok_cancel(d, layout);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    // A dialog without the check box reports enabled as true. The number is returned even when the
    // check is off, so the caller has to look at both fields.
    return ValueChoice{spin->value(), enable ? enable->isChecked() : true};
}

} // namespace virella

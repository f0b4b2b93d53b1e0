/*
 * Shows the song's meter map as a list and edits it through four buttons. Each change goes to the
 * host's change_conductor as a function on the song, and the list is then refilled from the song,
 * so the display is never patched by hand. Row numbers equal map indexes, and row 0 stands for the
 * song's own meter, which can be edited but not deleted.
 */
#include "dialogs/meter_map_dialog.h"

#include "dialogs/list_dialog.h"

#include "dialogs/meter_dialog.h"
#include "dialogs/meter_map_edit_dialog.h"
#include "dialogs/tab_stop_delegate.h"
#include "model/conductor_ops.h"

#include <QHBoxLayout>
#include <QListWidget>

namespace virella {

MeterMapDialog::MeterMapDialog(ConductorHost& host, MessagePresenter& presenter, QWidget* parent)
    : QDialog(parent), host_(host), presenter_(presenter) {
    setObjectName("METERMAP");
    setWindowTitle("Meter Map");
    // Entry dialogs are reached through these functions, which here run them modally with this
    // dialog's presenter. A result of 0 is treated as cancelled.
    entry_.meter = [this](MeterDialog& d, QWidget* owner) { return d.run(owner, presenter_); };
    entry_.add = [this](MeterMapEditDialog& d, QWidget* owner) { return d.run(owner, presenter_); };
    auto* row = new QHBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("listbox 372");
    list_->setMinimumSize(160, 180);
    list_->setItemDelegate(new TabStopDelegate(31, list_)); // about 46 pixels at the usual font
    row->addWidget(list_, 1);
    auto* buttons = list_buttons(*this, {{id_edit, "&Edit", [this] { edit_pressed(); }},
                                         {id_add, "&Add", [this] { add_pressed(); }},
                                         {id_delete, "&Delete", [this] { delete_pressed(); }},
                                         {id_new, "&New", [this] { new_pressed(); }}});
    row->addLayout(buttons);
    fill();
    // Needed because fill() only restores an earlier selection, and a new list has none.
    list_->setCurrentRow(0);
}

QString MeterMapDialog::line_of(const MeterEntry& e) {
    // The negative width pads on the right: bar 12 in 3/4 gives 12, two spaces, a tab and 3/4.
    return QStringLiteral("%1\t%2/%3").arg(e.bar, -4).arg(e.beats).arg(e.unit);
}

void MeterMapDialog::fill() {
    // Read before clear(), which drops the selection.
    const int row = list_->currentRow();
    list_->clear();
    for (const MeterEntry& e : host_.song().metermap.used()) list_->addItem(line_of(e));
    // After the last of five rows is deleted, row 4 becomes 3. With no earlier selection the list
    // stays unselected.
    if (row >= 0) list_->setCurrentRow(std::min(row, list_->count() - 1));
}

void MeterMapDialog::report(Msg msg) {
    // Msg::none stands for success, so callers can pass on a result without testing it.
    if (msg == Msg::none) return;
    presenter_.show(
        this, QString::fromUtf8(message_text(msg).data(), qsizetype(message_text(msg).size())),
        kMessageTitle, MessageButtons::ok, MessageIcon::none);
}

void MeterMapDialog::edit_pressed() {
    const int index = list_->currentRow();
    const MeterMap& map = host_.song().metermap;
    if (index < 0 || index >= map.count) {
        host_.beep();
        return;
    }
    // The first line edits the song's meter, the later ones their own entry.
    const MeterEntry e = index == 0 ? MeterEntry{1, host_.song().songinfo.meter_beats,
                                                 host_.song().songinfo.meter_unit}
                                    : map.entries[size_t(index)];
    // The dialog works on values copied before it opens, so nothing in the song changes until it
    // is confirmed.
    MeterDialog dialog(e.beats, e.unit);
    if (entry_.meter(dialog, this) == 0) return;
    report(host_.change_conductor(
        [&](Song& s) { return edit_meter(s, index, dialog.beats_value(), dialog.unit_value()); }));
    fill();
}

void MeterMapDialog::add_pressed() {
    // Tested before the dialog opens, so the user does not fill in an entry that has no room.
    if (host_.song().metermap.count >= kMaxMeters) {
        report(Msg::map_full);
        return;
    }
    const SongInfo& si = host_.song().songinfo;
    // Starts at bar 2, the lowest the dialog accepts, with the song's own meter.
    MeterMapEditDialog dialog(2, si.meter_beats, si.meter_unit);
    if (entry_.add(dialog, this) == 0) return;
    report(host_.change_conductor([&](Song& s) {
        return add_meter(s, dialog.bar_value(), dialog.beats_value(), dialog.unit_value());
    }));
    fill();
    // The new entry's index is not returned, so it is found again by its bar number and selected.
    for (int i = 0; i < host_.song().metermap.count; ++i)
        if (host_.song().metermap.entries[size_t(i)].bar == dialog.bar_value())
            list_->setCurrentRow(i);
}

void MeterMapDialog::delete_pressed() {
    const int index = list_->currentRow();
    // Row 0 is refused together with no selection and a stale index.
    if (index <= 0 || index >= host_.song().metermap.count) {
        host_.beep();
        return;
    }
    report(host_.change_conductor([&](Song& s) { return delete_meter(s, index); }));
    fill();
}

void MeterMapDialog::new_pressed() {
    host_.change_conductor([](Song& s) {
        new_meter_map(s);
        return Msg::none;
    });
    // Clearing the selection first keeps fill() from restoring the old row.
    list_->setCurrentRow(-1);
    fill();
}

} // namespace virella

/*
 * Lists the song's regions as lines of start and end time and lets the user add, edit and delete
 * them. Row i of the list stands for region i, so each handler changes the region list first and
 * then the matching row, and finally tells the host through changed(). A refused request beeps and
 * leaves both as they were.
 */
#include "region_dialogs/regions_dialog.h"

#include "dialogs/list_dialog.h"
#include "region_dialogs/edit_region_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>

namespace virella::region_dialogs {

namespace {
constexpr int kTabStop = 54;

} // namespace

RegionsDialog::RegionsDialog(RegionHost host, QWidget* parent)
    : QDialog(parent), host_(std::move(host)) {
    setObjectName("REGIONS");
    setWindowTitle("Region Edit");
    auto* grid = new QGridLayout(this);
    list_ = tab_stop_list(*this, id_list, kTabStop, QStringLiteral("888:88:888"));
    auto* from = new QLabel("&From", this);
    from->setBuddy(list_);
    // The heading "To" stands over the tab stop of the lines.
    grid->addLayout(list_headings(*list_, kTabStop, from, new QLabel("To", this)), 0, 0);
    grid->addWidget(list_, 1, 0);
    auto* buttons = list_buttons(*this, {{id_add, "&Add", [this] { add_pressed(); }},
                                         {id_edit, "&Edit", [this] { edit_pressed(); }},
                                         {id_delete, "&Delete", [this] { delete_pressed(); }}});
    grid->addLayout(buttons, 1, 1);
    fill();
}

// The two times are joined by a tab, which puts the end time at the list's tab stop.
QString RegionsDialog::line_of(int i) const {
    const Song& s = host_.song;
    const uint16_t r = s.songinfo.resolution;
    return QString::fromStdString(
        editing::region_time_text(s.metermap, r, host_.regions.start[size_t(i)]) + "\t" +
        editing::region_time_text(s.metermap, r, host_.regions.end[size_t(i)]));
}

void RegionsDialog::fill() {
    const int row = list_->currentRow();
    list_->clear();
    for (int i = 0; i < host_.regions.count; ++i) list_->addItem(line_of(i));
    // clear() loses the current row, so it is set again, or the last row if fewer remain: row 4
    // with three regions left becomes row 2. With no row before, as in the constructor, none is
    // chosen.
    if (row >= 0 && list_->count() > 0) list_->setCurrentRow(std::min(row, list_->count() - 1));
}

void RegionsDialog::add_pressed() {
    if (host_.regions.count >= editing::kMaxRegions) {
        host_.beep();
        return;
    }
    uint32_t from = 0, to = 0;
    if (!run_edit_region_dialog(host_.song, from, to, host_.presenter, this)) return;
    host_.regions.add(from, to);
    // Reads the region back from the last index, so this line depends on add() placing the new
    // region at the end.
    list_->addItem(line_of(host_.regions.count - 1));
    list_->setCurrentRow(list_->count() - 1);
    host_.changed();
}

void RegionsDialog::edit_pressed() {
    const int i = list_->currentRow();
    // A current row can exist without being selected, so both are checked; the row test comes
    // first because currentItem() is null when there is no row.
    if (i < 0 || i >= host_.regions.count || !list_->currentItem()->isSelected()) {
        host_.beep();
        return;
    }
    uint32_t from = host_.regions.start[size_t(i)], to = host_.regions.end[size_t(i)];
    if (!run_edit_region_dialog(host_.song, from, to, host_.presenter, this)) return;
    // An end before the start is refused after the dialog has closed, and the old region stays;
    // equal times pass.
    if (to < from) {
        host_.beep();
        return;
    }
    host_.regions.replace(i, from, to);
    list_->item(i)->setText(line_of(i));
    host_.changed();
}

void RegionsDialog::delete_pressed() {
    const int i = list_->currentRow();
    if (i < 0 || i >= host_.regions.count || !list_->currentItem()->isSelected()) {
        host_.beep();
        return;
    }
    host_.regions.remove(i);
    // takeItem() removes the row but leaves its item to the caller, who must delete it.
    delete list_->takeItem(i);
    host_.changed();
}

} // namespace virella::region_dialogs

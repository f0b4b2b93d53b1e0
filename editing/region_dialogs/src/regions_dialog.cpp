#include "region_dialogs/regions_dialog.h"

#include "dialogs/tab_stop_delegate.h"
#include "region_dialogs/edit_region_dialog.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace virella::region_dialogs {

namespace {
// A dialog unit across is a quarter of the font's average character width.
double dialog_units(const QFontMetrics& m, int units) {
    return m.averageCharWidth() * units / 4.0;
}
constexpr int kTabStop = 54;

} // namespace

RegionsDialog::RegionsDialog(RegionHost host, QWidget* parent)
    : QDialog(parent), host_(std::move(host)) {
    setObjectName("REGIONS");
    setWindowTitle("Region Edit");
    auto* grid = new QGridLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("listbox %1").arg(id_list));
    list_->setItemDelegate(new TabStopDelegate(kTabStop, list_));
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics m(list_->font());
    list_->setMinimumSize(int(dialog_units(m, kTabStop)) + m.horizontalAdvance("888:88:888") + 28,
                          m.height() * 10);
    auto* from = new QLabel("&From", this);
    from->setBuddy(list_);
    auto* to = new QLabel("To", this);
    // The heading "To" stands over the tab stop of the lines.
    auto* headings = new QHBoxLayout;
    headings->setContentsMargins(3 + list_->frameWidth(), 0, 0, 0);
    headings->setSpacing(0);
    from->setFixedWidth(int(dialog_units(m, kTabStop)));
    headings->addWidget(from);
    headings->addWidget(to);
    headings->addStretch();
    grid->addLayout(headings, 0, 0);
    grid->addWidget(list_, 1, 0);
    auto* buttons = new QVBoxLayout;
    struct Button {
        int id;
        const char* text;
        void (RegionsDialog::*slot)();
    };
    const Button defs[] = {{id_add, "&Add", &RegionsDialog::add_pressed},
                           {id_edit, "&Edit", &RegionsDialog::edit_pressed},
                           {id_delete, "&Delete", &RegionsDialog::delete_pressed}};
    for (const Button& b : defs) {
        auto* button = new QPushButton(b.text, this);
        button->setObjectName(QStringLiteral("button %1").arg(b.id));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, b.slot);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("button 1");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    grid->addLayout(buttons, 1, 1);
    fill();
}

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
    list_->addItem(line_of(host_.regions.count - 1));
    list_->setCurrentRow(list_->count() - 1);
    host_.changed();
}

void RegionsDialog::edit_pressed() {
    const int i = list_->currentRow();
    if (i < 0 || i >= host_.regions.count || !list_->currentItem()->isSelected()) {
        host_.beep();
        return;
    }
    uint32_t from = host_.regions.start[size_t(i)], to = host_.regions.end[size_t(i)];
    if (!run_edit_region_dialog(host_.song, from, to, host_.presenter, this)) return;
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
    delete list_->takeItem(i);
    host_.changed();
}

} // namespace virella::region_dialogs

// The map dialogs' controls and the reading and stepping of their values.
#include "controls.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

namespace virella::setup::map_controls {

// Makes the widgets the map dialogs are built from and turns the text of their fields into values
// and back. The makers of edits, lists and buttons put the identifier into the object name, and
// the parent widget deletes what they return. Channels and ports are 1..16 on screen but 0..15 in
// the maps, with 255 shown as "OFF". The stepping functions read the text, clamp the sum and
// format it again, so they keep no state of their own.
QLineEdit* make_edit(QWidget* parent, int id, int max_length) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("edit %1").arg(id));
    e->setMaxLength(max_length);
    return e;
}

QListWidget* make_list(QWidget* parent, int id) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QStringLiteral("listbox %1").arg(id));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

QPushButton* make_button(QWidget* parent, int id, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("button %1").arg(id));
    // QDialog makes its push buttons auto-default, so Enter in a field would press one of them; a
    // dialog that wants this calls setDefault itself.
    b->setAutoDefault(false);
    return b;
}

QLabel* make_label(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

namespace {

// Every field of a line has its own width, so in a fixed-pitch font two spaces for each tab
// line the fields up in columns.
class ColumnDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base class fills option->text first. Only this copy is changed, so the item's own
        // text keeps its tabs.
        QStyledItemDelegate::initStyleOption(option, index);
        option->text.replace(QLatin1Char('\t'), QLatin1String("  "));
    }
};

void set_width_for(QListWidget* list, int text_width) {
    // Both sides of the frame, the spacing and a margin; the scroll bar is added even while
    // hidden, so that it covers no text when it appears.
    const int frame = 2 * list->frameWidth() + 4 * list->spacing() + 12;
    list->setMinimumWidth(text_width + frame + list->verticalScrollBar()->sizeHint().width());
}

} // namespace

void show_in_columns(QListWidget* list, int width) {
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // setItemDelegate does not take ownership, so the list is made the delegate's parent.
    list->setItemDelegate(new ColumnDelegate(list));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Measured after setFont, as the metrics must be those of the fixed-pitch font, where a zero
    // is as wide as any other character.
    set_width_for(list, list->fontMetrics().horizontalAdvance(QString(width, QLatin1Char('0'))));
    list->setMinimumHeight(list->fontMetrics().lineSpacing() * 16);
}

void fit_to_lines(QListWidget* list) {
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
    set_width_for(list, widest);
}

std::optional<int> read_number(const QString& text, int min, int max) {
    bool ok = false;
    // toInt fails on empty text, on trailing letters and on overflow: " 12 " gives 12, "12a" gives
    // nothing.
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok || v < min || v > max) return std::nullopt;
    return v;
}

std::optional<uint8_t> read_off_or_channel(const QString& text) {
    if (text.trimmed().compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0) return 255;
    if (auto v = read_number(text, 1, 16)) return uint8_t(*v - 1);
    return std::nullopt;
}

QString off_or_number(uint8_t value) {
    return value <= 15 ? QString::number(value + 1) : QStringLiteral("OFF");
}

QString stepped_number(const QString& text, int delta, int min, int max) {
    const auto v = read_number(text, min, max);
    // At the ends the value stays put: 127 stepped up within 0..127 is 127. Unreadable or
    // out-of-range text gives min whatever the delta.
    return QString::number(v ? std::clamp(*v + delta, min, max) : min);
}

QString stepped_off_or_channel(const QString& text, int delta) {
    const auto v = read_off_or_channel(text);
    const int n = !v || *v == 255 ? 0 : *v + 1; // 0 stands for "OFF"
    // "OFF" up is 0 + 1 - 1 = 0, shown as "1"; "1" down is 0 - 1, which wraps to 255 and shows
    // "OFF"; "16" up stays "16".
    return off_or_number(uint8_t(std::clamp(n + delta, 0, 16) - 1));
}

} // namespace virella::setup::map_controls

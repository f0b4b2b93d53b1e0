// Draws a list box's lines with their tab expanded to one tab stop, given in dialog units (a
// quarter of the font's average character width), as the dialogs' two-column lists show them.
#pragma once
#include <QStyledItemDelegate>

namespace virella {

class TabStopDelegate : public QStyledItemDelegate {
  public:
    TabStopDelegate(int tab_stop_units, QObject* parent)
        : QStyledItemDelegate(parent), units_(tab_stop_units) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    int units_;
};

} // namespace virella

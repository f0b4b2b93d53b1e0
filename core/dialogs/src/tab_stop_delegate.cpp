/*
 * Draws list items whose text contains tabs, with tab stops set in dialog units. The style paints
 * the item without its text, and the text is then drawn on top.
 */
#include "dialogs/tab_stop_delegate.h"

#include <QPainter>

namespace virella {

void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    const QString text = o.text;
    // Emptied so that the style paints background and selection but not the text a second time.
    o.text.clear();
    o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
    QTextOption layout(Qt::AlignLeft | Qt::AlignVCenter);
    // Same conversion as dialog_units, a quarter of an average character per unit, so headings
    // measured that way match.
    layout.setTabStopDistance(o.fontMetrics.averageCharWidth() * units_ / 4.0);
    painter->save();
    // The style's own text colour is bypassed here, so the selected colour has to be chosen by
    // hand.
    painter->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                     : QPalette::Text));
    painter->drawText(QRectF(o.rect.adjusted(3, 0, -3, 0)), text, layout);
    painter->restore();
}

} // namespace virella

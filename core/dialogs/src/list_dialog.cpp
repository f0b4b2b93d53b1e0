/*
 * Shared parts for dialogs built round a two-column list: the list, the headings above it and the
 * column of buttons. Column positions are given in dialog units and converted with the list's own
 * font, so that headings and tabbed text line up.
 */
#include "dialogs/list_dialog.h"

#include "dialogs/tab_stop_delegate.h"

#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace virella {

// Four units make one average character width: 31 units at 6 pixels give 46.5.
double dialog_units(const QFontMetrics& m, int units) {
    return m.averageCharWidth() * units / 4.0;
}

QListWidget* tab_stop_list(QWidget& parent, int id, int tab_stop, const QString& second_column) {
    auto* list = new QListWidget(&parent);
    list->setObjectName(QStringLiteral("listbox %1").arg(id));
    // The view does not take ownership of a delegate, so the list is made its parent.
    list->setItemDelegate(new TabStopDelegate(tab_stop, list));
    // Set before measuring, because the minimum size below is computed from this font.
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics m(list->font());
    list->setMinimumSize(int(dialog_units(m, tab_stop)) + m.horizontalAdvance(second_column) + 28,
                         m.height() * 10);
    return list;
}

QHBoxLayout* list_headings(const QListWidget& list, int tab_stop, QLabel* first, QLabel* second) {
    auto* headings = new QHBoxLayout;
    // The 3 pixels match the inset at which TabStopDelegate draws its text, and the frame width is
    // added to reach the list's contents.
    headings->setContentsMargins(3 + list.frameWidth(), 0, 0, 0);
    headings->setSpacing(0);
    // With no spacing between the labels, this width starts the second heading at the tab stop.
    first->setFixedWidth(int(dialog_units(QFontMetrics(list.font()), tab_stop)));
    headings->addWidget(first);
    headings->addWidget(second);
    headings->addStretch();
    return headings;
}

QVBoxLayout* list_buttons(QDialog& dialog, std::initializer_list<ListButton> buttons) {
    auto* column = new QVBoxLayout;
    for (const ListButton& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), &dialog);
        button->setObjectName(QStringLiteral("button %1").arg(b.id));
        // Buttons in a QDialog are auto-default unless told otherwise, and a focused one would
        // then take Enter from OK.
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, &dialog, b.pressed);
        column->addWidget(button);
    }
    column->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("button 1"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    column->addWidget(ok);
    return column;
}

} // namespace virella

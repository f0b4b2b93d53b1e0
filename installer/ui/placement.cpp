/*
 * Moves a dialog by the space its frame leaves on its screen: 600 spare pixels of height put 200
 * above it.
 */
#include "placement.h"

#include <QScreen>
#include <QWidget>

namespace installer {

void place_dialog(QWidget* dialog) {
    const QScreen* screen = dialog->screen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QSize size = dialog->frameGeometry().size();
    dialog->move(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 3);
}

} // namespace installer

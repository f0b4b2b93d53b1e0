// Install's dialogs stand centred across the screen and one third of the way down.
#pragma once
class QWidget;

namespace installer {
void place_dialog(QWidget* dialog);
}

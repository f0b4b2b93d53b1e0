#include "view_window.h"

#include <QPainter>

namespace virella {

ViewWindow::ViewWindow(const QString& class_name, uint16_t kind, QWidget* parent)
    : QWidget(parent), kind_(kind) {
    setObjectName(class_name);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setMinimumSize(120, 60);
}

void ViewWindow::notify(uint16_t command, int32_t lparam) {
    // Bounded: an empty view keeps only the recent ones.
    if (received_.size() >= 4096) received_.erase(received_.begin(), received_.begin() + 2048);
    received_.push_back({command, lparam});
    emit notified(command, lparam);
    if (command == 2001 || command == 2003) update();
}

void ViewWindow::midi_command(uint16_t command, uint32_t lparam) {
    notify(command, int32_t(lparam));
}

void ViewWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop,
               windowTitle().isEmpty() ? objectName() : windowTitle());
}

} // namespace virella

#include "view_window.h"

#include <QIcon>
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

// A view whose Part is not here yet: its title over a plain empty state, so that the frame
// reads as a set of views waiting for a song's contents rather than as broken windows.
void ViewWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QString title = windowTitle().isEmpty() ? objectName() : windowTitle();
    const QRect band(0, 0, width(), fontMetrics().height() + 8);
    p.fillRect(band, palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(band.bottomLeft(), band.bottomRight());
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(band.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
    p.setFont(font());
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(rect().adjusted(8, band.height() + 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("Nothing to show in this view yet"));
}

QIcon view_icon() {
    // A quaver on a light key, drawn so that no toolkit logo stands in the views' title bars.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x20, 0x60), 1.6));
    p.setBrush(QColor(0x20, 0x20, 0x60));
    p.drawEllipse(QRectF(2.5, 10.5, 5, 4));
    p.drawLine(QPointF(7.2, 12), QPointF(7.2, 2));
    p.drawLine(QPointF(7.2, 2), QPointF(12.5, 6));
    return QIcon(pm);
}

} // namespace virella

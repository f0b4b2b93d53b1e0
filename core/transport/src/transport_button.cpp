#include "transport/transport_button.h"

#include <QMouseEvent>
#include <QPainter>

namespace virella {

TransportButton::TransportButton(TransportButtonId id, QSize size, QWidget* parent)
    : QWidget(parent), id_(id) {
    setFixedSize(size);
    setFocusPolicy(Qt::NoFocus);
    faces_[0] = button_face(id, ButtonFace::up, size);
    faces_[1] = button_face(id, ButtonFace::down, size);
    if (has_grey_face(id)) faces_[2] = button_face(id, ButtonFace::grey, size);
}

void TransportButton::set_down(bool down) {
    if (down == down_) return;
    down_ = down;
    update();
}

void TransportButton::set_enabled_state(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    update();
}

void TransportButton::paintEvent(QPaintEvent*) {
    const QPixmap& face = !enabled_ ? faces_[2] : down_ ? faces_[1] : faces_[0];
    if (face.isNull()) return; // no face for this state: nothing drawn
    QPainter p(this);
    p.drawPixmap(0, 0, face);
}

void TransportButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !enabled_) return;
    held_ = true;
    if (on_click) on_click(id_, Action::press);
}

void TransportButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !held_) return;
    held_ = false;
    const bool inside = rect().contains(event->position().toPoint());
    if (on_click) on_click(id_, inside ? Action::release : Action::cancel);
}

} // namespace virella

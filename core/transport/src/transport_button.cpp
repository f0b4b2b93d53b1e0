/*
 * Draws one transport button from cached pictures and reports mouse actions through a callback. A
 * press does not change the button's look: the owner decides that through set_down() and
 * set_enabled_state(), which repaint on a real change. A press that was accepted is followed by a
 * release or a cancel, depending on where the mouse button is let go.
 */
#include "transport/transport_button.h"

#include <QMouseEvent>
#include <QPainter>

namespace virella {

TransportButton::TransportButton(TransportButtonId id, QSize size, QWidget* parent)
    : QWidget(parent), id_(id) {
    setFixedSize(size);
    setFocusPolicy(Qt::NoFocus);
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
    const ButtonFace which = !enabled_ ? ButtonFace::grey
                             : down_   ? ButtonFace::down
                                       : ButtonFace::up;
    const auto i = size_t(which);
    // Each face is made when first needed and then kept; the fixed size set in the constructor
    // means it need not be made again.
    if (!drawn_[i]) {
        drawn_[i] = true;
        if (which != ButtonFace::grey || has_grey_face(id_))
            faces_[i] = button_face(id_, which, size());
    }
    const QPixmap& face = faces_[i];
    if (face.isNull()) return; // no face for this state: nothing drawn
    QPainter p(this);
    p.drawPixmap(0, 0, face);
}

void TransportButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !enabled_) return;
    held_ = true;
    if (on_click) on_click(id_, Action::press);
}

// This tests held_ rather than enabled_, so a button disabled during a press still reports its
// end.
void TransportButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !held_) return;
    held_ = false;
    const bool inside = rect().contains(event->position().toPoint());
    if (on_click) on_click(id_, inside ? Action::release : Action::cancel);
}

} // namespace virella

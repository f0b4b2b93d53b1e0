/*
 * Connects Qt's button signals to the tool states: pressed runs press(), clicked runs release(),
 * and a right-button release runs both through click(). The states live in the caller's vector; a
 * button's down look is a copy that refresh() rewrites from it. release() settles the states and
 * the looks before it calls chosen, and closes the palette last.
 */
#include "kit/tool_palette.h"

#include "kit/tool_glyphs.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>

namespace virella::kit {

int tool_button_side(int display_type) {
    switch (display_type) {
    case 1:
    case 3:
        return 24;
    case 2:
    case 4:
        return 28;
    // Type 5 and unknown types alike get the largest side.
    default:
        return 34;
    }
}

ToolButton::ToolButton(char glyph, int side, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph), side_(side) {
    setFixedSize(side, side);
    // Keeps the focus off the buttons, so that typed keys arrive at the palette, which passes them
    // on to its owner.
    setFocusPolicy(Qt::NoFocus);
}

void ToolButton::set_down_look(bool down) {
    // Lets refresh() run over the whole grid while only the changed buttons repaint.
    if (down == down_) return;
    down_ = down;
    update();
}

void ToolButton::set_grey(bool grey) {
    if (grey == grey_) return;
    grey_ = grey;
    update();
}

void ToolButton::mouseReleaseEvent(QMouseEvent* event) {
    // The base class answers only to the left button, so the right one is handled here, and only
    // when let go inside the button.
    if (event->button() == Qt::RightButton && rect().contains(event->position().toPoint())) {
        emit right_released();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

// A raised bevel when up; sunken, with the glyph 2 pixels right and down in dark red, when
// down; the glyph grey when the tool cannot act.
void ToolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, QColor(192, 192, 192));
    const QColor light = down_ ? QColor(128, 128, 128) : Qt::white;
    const QColor dark = down_ ? Qt::white : QColor(128, 128, 128);
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(light);
    p.drawLine(1, 1, r.width() - 3, 1);
    p.drawLine(1, 1, 1, r.height() - 3);
    p.setPen(dark);
    p.drawLine(1, r.height() - 2, r.width() - 2, r.height() - 2);
    p.drawLine(r.width() - 2, 1, r.width() - 2, r.height() - 2);
    QRectF box = QRectF(r).adjusted(3, 3, -3, -3);
    QColor colour = Qt::black;
    if (down_) {
        box.translate(2, 2);
        colour = QColor(128, 0, 0);
    }
    // Tested last, so grey wins over the dark red of a button that is down.
    if (grey_) colour = QColor(127, 127, 127);
    draw_tool_glyph(p, box, glyph_, colour);
}

ToolPalette::ToolPalette(QWidget* owner, const QString& class_name, std::span<const ToolSpec> tools,
                         std::vector<int>& states, int columns, int button_side, int lock)
    : QWidget(owner, Qt::Tool | Qt::WindowCloseButtonHint), owner_(owner), tools_(tools),
      states_(states), lock_(lock) {
    setObjectName(class_name);
    // Closing also deletes the palette, so after a choice that closes it, pointers to it must no
    // longer be used.
    setAttribute(Qt::WA_DeleteOnClose);
    // Changes the caller's vector: missing states are added as 0 and surplus ones are cut off, so
    // each tool index is valid in it.
    states_.resize(tools.size(), 0);
    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(3, 3, 3, 3);
    for (size_t i = 0; i < tools.size(); ++i) {
        auto* b = new ToolButton(tools[i].glyph, button_side, this);
        b->setObjectName(QString::number(i));
        // With 3 columns, index 7 lands in row 2, column 1, both counted from 0.
        grid->addWidget(b, int(i) / columns, int(i) % columns);
        const int index = int(i);
        connect(b, &QAbstractButton::pressed, this, [this, index] { press(index); });
        // A release outside the button only restores its look; inside, it is the choice.
        connect(b, &QAbstractButton::released, this, [this] { refresh(); });
        // Qt emits released before clicked, so the refresh above runs first and release() then
        // applies the choice.
        connect(b, &QAbstractButton::clicked, this, [this, index] { release(index); });
        connect(b, &ToolButton::right_released, this, [this, index] { click(index); });
        buttons_.push_back(b);
    }
    refresh();
    setFixedSize(sizeHint());
}

void ToolPalette::set_grey(int index, bool grey) {
    buttons_[size_t(index)]->set_grey(grey);
}

void ToolPalette::refresh() {
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->set_down_look(states_[i] != 0);
}

void ToolPalette::click(int index) {
    press(index);
    release(index);
}

void ToolPalette::press(int index) {
    if (buttons_[size_t(index)]->grey()) return;
    const ToolSpec& t = tools_[size_t(index)];
    if (t.kind == ToolKind::radio) {
        // Clears the pressed radio's own state along with its group; release() sets it to 1.
        for (size_t i = 0; i < tools_.size(); ++i)
            if (tools_[i].kind == ToolKind::radio && tools_[i].group == t.group) states_[i] = 0;
    }
    buttons_[size_t(index)]->set_down_look(true);
}

void ToolPalette::release(int index) {
    if (buttons_[size_t(index)]->grey()) return;
    const ToolSpec& t = tools_[size_t(index)];
    int& state = states_[size_t(index)];
    switch (t.kind) {
    case ToolKind::momentary:
        state = 0;
        break;
    case ToolKind::toggle:
        state = state ? 0 : 1;
        // Exclusion works one way and only on turning on; turning a toggle off leaves the other
        // tool alone.
        if (state && t.excludes >= 0) states_[size_t(t.excludes)] = 0;
        break;
    case ToolKind::radio:
        state = 1;
        break;
    }
    refresh();
    // Worked out before chosen() runs, so states changed by the callback do not affect it. The
    // LOCK button itself keeps the palette open even when it has just been let up.
    const bool keep_open = index == lock_ || (lock_ >= 0 && states_[size_t(lock_)] != 0);
    chosen(index);
    if (!keep_open) close();
}

void ToolPalette::keyPressEvent(QKeyEvent* event) {
    // sendEvent() delivers at once and does not take ownership of the event, as postEvent() would.
    if (owner_) QCoreApplication::sendEvent(owner_, event);
}

void ToolPalette::keyReleaseEvent(QKeyEvent* event) {
    if (owner_) QCoreApplication::sendEvent(owner_, event);
}

} // namespace virella::kit

/*
 * Two paths meet in the follow state. A bar moved by the user goes through moved(), which stores
 * the value, sends it and records it during a take. The song's changes arrive as a channel mask
 * from a follow or rescan, and show_changes() sets those bars with their signals blocked, so
 * nothing is sent back. The chosen controller and port steer both paths. place() computes the
 * layout that painting and moved() read, so it runs in the constructor and after each resize or
 * scroll.
 */
#include "faders_view.h"

#include "editing/controller_names.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

namespace virella {

namespace {
constexpr uint16_t kPositionMoved = 2000;
constexpr uint16_t kRescan = 2004;
constexpr int kControllerEntries = 120;
constexpr int kLineStep = 10; // pixels of the horizontal scroll per line
} // namespace

QString FadersView::value_text(int value) {
    return QString::asprintf("%-4d ", value);
}

// The host is kept by reference and must outlive the view's calls to it. Bars and boxes get their
// start values before their signals are connected, so building the window sends no control change;
// the explicit rescan near the end then loads the song's values.
FadersView::FadersView(FadersHost& host, QWidget* parent)
    : ViewWindow("Faders", 0x007, parent), host_(host) {
    controller_box_ = new QComboBox(this);
    controller_box_->setObjectName("controller");
    port_box_ = new QComboBox(this);
    port_box_->setObjectName("port");
    fill_combos();
    for (int i = 0; i < kFaderCount; ++i) {
        auto* bar = new QScrollBar(Qt::Vertical, this);
        bar->setObjectName(QStringLiteral("fader%1").arg(i + 1));
        bar->setRange(0, kFaderMax);
        bar->setSingleStep(1);
        bar->setPageStep(10);
        bar->setFocusPolicy(Qt::NoFocus);
        // A dark thumb on the light groove, so that a fader's setting reads at a glance.
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Button, QColor(88, 96, 112));
        bar->setPalette(pal);
        // The thumb stands where the shown value is, 0 at the bottom, from the start.
        bar->setValue(kFaderMax - follow_.value(i));
        connect(bar, &QScrollBar::valueChanged, this, [this, i](int p) { moved(i, p); });
        faders_[size_t(i)] = bar;
    }
    hscroll_ = new QScrollBar(Qt::Horizontal, this);
    hscroll_->setObjectName("hscroll");
    hscroll_->setSingleStep(kLineStep);
    connect(hscroll_, &QScrollBar::valueChanged, this, [this](int v) {
        offset_ = v;
        place();
        update();
    });
    controller_box_->installEventFilter(this);
    port_box_->installEventFilter(this);
    connect(controller_box_, &QComboBox::currentIndexChanged, this, [this](int index) {
        controller_ = index;
        rescan();
    });
    connect(port_box_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // With nothing selected the index is -1, which becomes port 0.
        port_ = std::max(0, index);
        rescan();
    });
    setMinimumHeight(host_.line_unit() * 10);
    place();
    rescan();
    controller_box_->setFocus();
}

void FadersView::fill_combos() {
    QSignalBlocker a(controller_box_), b(port_box_);
    // An entry's index is its controller number, 0 to 119, so the box's handler can store the
    // index directly.
    for (int n = 0; n < kControllerEntries; ++n)
        controller_box_->addItem(QString::fromStdString(editing::controller_name(n)));
    controller_box_->setCurrentIndex(controller_);
    controller_box_->setMaxVisibleItems(10);
    for (const std::string& name : host_.output_names())
        port_box_->addItem(QString::fromStdString(name));
    port_box_->setCurrentIndex(port_box_->count() ? 0 : -1);
    port_box_->setMaxVisibleItems(10);
}

void FadersView::place() {
    const int c = host_.column_unit(), l = host_.line_unit();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int client = height() - bar;
    layout_ = layout_faders(c, l, client, bar, offset_);
    controller_box_->setGeometry(layout_.controller_combo);
    port_box_->setGeometry(layout_.port_combo);
    for (int i = 0; i < kFaderCount; ++i)
        faders_[size_t(i)]->setGeometry(layout_.faders[size_t(i)]);
    hscroll_->setGeometry(0, client, width(), bar);
    // Without the blocker, a range change that clamps the value would enter the scroll handler,
    // and so place(), in the middle of this call.
    QSignalBlocker block(hscroll_);
    hscroll_->setPageStep(std::max(1, width()));
    hscroll_->setRange(0, std::max(0, layout_.virtual_width - width()));
    // A wider window can shrink the range and pull the value in. With c = 10 the virtual width is
    // 770: at width 400 the offset can reach 370, but at 600 the range ends at 170, so the offset
    // becomes 170 and the layout is done again. The second pass finds both equal and stops.
    if (offset_ != hscroll_->value()) {
        offset_ = hscroll_->value();
        place();
    }
}

void FadersView::resizeEvent(QResizeEvent* event) {
    ViewWindow::resizeEvent(event);
    place();
    show_changes(follow_.follow(host_.song(), port_, controller_));
    update();
}

// A fader moved by the user: the control change goes out at once and into the take.
void FadersView::moved(int channel, int position) {
    // The bar counts from the top, so position 27 is value 100; on channel index 2 with controller
    // 7 the bytes are B2 07 64.
    const int value = kFaderMax - position;
    // Once stored, the same value met later in the song counts as no change.
    follow_.set_value(channel, value);
    const uint8_t message[3] = {uint8_t(0xB0 | channel), uint8_t(controller_), uint8_t(value)};
    host_.send(message, uint8_t(port_));
    if (host_.recording())
        host_.record(Event{message[0], host_.current_tick(), message[1], message[2], 0});
    const QPoint at = layout_.value_at[size_t(channel)];
    update(QRect(at, QSize(host_.column_unit() * 4, height() - at.y())));
}

void FadersView::show_changes(uint16_t changed) {
    for (int i = 0; i < kFaderCount; ++i) {
        // Bit i is channel index i: mask 0x0005 sets faders 1 and 3.
        if (!(changed & (1u << i))) continue;
        QSignalBlocker block(faders_[size_t(i)]);
        faders_[size_t(i)]->setValue(kFaderMax - follow_.value(i));
    }
    if (changed) update();
}

void FadersView::rescan() {
    show_changes(follow_.rescan(host_.song(), port_, controller_));
}

void FadersView::notify(uint16_t command, int32_t lparam) {
    ViewWindow::notify(command, lparam);
    // A position behind the last one followed leaves the faders as they are; a rescan reads the
    // tracks again from their start and can bring earlier values back.
    if (command == kPositionMoved)
        show_changes(follow_.follow(host_.song(), port_, controller_));
    else if (command == kRescan)
        rescan();
}

void FadersView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().windowText().color());
    const QFontMetrics fm(font());
    for (int i = 0; i < kFaderCount; ++i) {
        const QPoint n = layout_.number_at[size_t(i)], v = layout_.value_at[size_t(i)];
        // drawText takes the baseline, so the ascent is added to the stored top-left corner.
        p.drawText(n.x(), n.y() + fm.ascent(), QString::number(i + 1));
        p.drawText(v.x(), v.y() + fm.ascent() + 2, value_text(follow_.value(i)));
    }
}

// Tab moves between the two combo boxes, F1 asks for help, Space and the keys a combo box does
// not use go to the transport.
bool FadersView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || (watched != controller_box_ && watched != port_box_))
        return ViewWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        (watched == controller_box_ ? port_box_ : controller_box_)->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_F1:
        host_.help(kHelpContext);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // False lets the combo box handle the key itself.
        return false;
    default:
        // A key the host reports as handled never reaches the combo box.
        return host_.transport_key(*key);
    }
}

} // namespace virella

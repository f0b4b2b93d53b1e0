/*
 * Edits the settings of one input port at a time. load() copies a port's settings from the manager
 * into the controls, and apply() checks them and sends them back. shown_ ties the two together: it
 * names the port whose settings the controls hold, which during a change of port is still the old
 * one. Channels and echo ports are shown one higher than the manager counts them, leaving 0 for
 * ALL and for no echo.
 */
#include "input_dialog.h"

#include "controls.h"
#include "midiplx/midiplx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace virella::setup {

namespace {
constexpr long channel_off = 0; // "ALL": no channel forced
const QString all_text = QStringLiteral("ALL");

// 0 for "ALL", 1..16, or -1 for anything else.
long channel_of(const QString& text) {
    if (text.trimmed().compare(all_text, Qt::CaseInsensitive) == 0) return channel_off;
    long v = 0;
    return read_number(text, v) && v >= 1 && v <= 16 ? v : -1;
}
} // namespace

InputDialog::InputDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("INPUTDIAL"));
    setWindowTitle(QStringLiteral("Input Setups"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    port_ = make_combo(this, 101);
    port_->addItems(port_names(true));
    auto* port_label = new QLabel(QStringLiteral("MIDI &Input"), this);
    port_label->setBuddy(port_);
    grid->addWidget(port_label, 0, 0);
    grid->addWidget(port_, 0, 1);
    active_ = make_check(this, 104, QStringLiteral("&Activate Input"));
    grid->addWidget(active_, 1, 0, 1, 2);
    channel_ = make_edit(this, 102, 3);
    auto* channel_label = new QLabel(QStringLiteral("&MIDI Channel"), this);
    channel_label->setBuddy(channel_);
    grid->addWidget(channel_label, 2, 0);
    grid->addLayout(with_spins(this, channel_, 103, 105, [this](int d) { step_channel(d); }), 2, 1);
    echo_ = make_combo(this, 110);
    // This extra first item shifts the outputs by one, so output port n sits at index n + 1;
    // load() and apply() both rely on it.
    echo_->addItem(QStringLiteral("   Don't Echo"));
    echo_->addItems(port_names(false));
    auto* echo_label = new QLabel(QStringLiteral("&Echo to Output ..."), this);
    echo_label->setBuddy(echo_);
    grid->addWidget(echo_label, 3, 0);
    grid->addWidget(echo_, 3, 1);
    layout->addLayout(grid);
    auto* group = new QGroupBox(QStringLiteral("Input Enable"), this);
    auto* boxes = new QGridLayout(group);
    for (size_t i = 0; i < filter_boxes.size(); ++i) {
        filters_[i] =
            make_check(group, filter_boxes[i].id, QString::fromLatin1(filter_boxes[i].text));
        // Fills four rows and then starts the next column: box 5 lands in row 1, column 1.
        boxes->addWidget(filters_[i], int(i % 4), int(i / 4));
    }
    layout->addWidget(group);
    layout->addLayout(ok_cancel(this, [this] {
        if (apply()) accept();
    }));
    connect(port_, &QComboBox::currentIndexChanged, this, [this](int port) {
        if (port == shown_ || shown_ < 0) return;
        const int back = shown_;
        // The port being left is sent first, since apply() works on shown_. If its channel is
        // refused, the list goes back to that port with its signals blocked, and the typed values
        // stay for correction.
        if (!apply()) {
            QSignalBlocker quiet(port_);
            port_->setCurrentIndex(back);
            return;
        }
        load(port);
    });
    // The signal is connected after the list was filled, so the first port is loaded explicitly.
    // Without any port, -1 disables the controls.
    load(port_->count() > 0 ? 0 : -1);
}

void InputDialog::load(int port) {
    shown_ = port;
    const bool exists = port >= 0;
    // The parent of the first filter box is the group box, and disabling that disables all the
    // boxes inside it.
    for (QWidget* w :
         std::initializer_list<QWidget*>{active_, channel_, echo_, filters_[0]->parentWidget()})
        w->setEnabled(exists);
    if (!exists) return;
    active_->setChecked(ISMIDIINPUTACTIVE(int16_t(port)) != 0);
    const int channel = GETMIDIINCHANNEL(int16_t(port));
    // The manager's channel 9 is shown as 10, and a value outside 0 to 15 as ALL.
    channel_->setText(channel >= 0 && channel <= 15 ? QString::number(channel + 1) : all_text);
    const int thru = GETMIDIINTHRU(int16_t(port));
    // A port that isn't in the list falls back to the first item, no echo.
    echo_->setCurrentIndex(thru >= 0 && thru + 1 < echo_->count() ? thru + 1 : 0);
    const uint16_t bits = uint16_t(GETMIDIINFILTERS(int16_t(port)));
    for (size_t i = 0; i < filter_boxes.size(); ++i)
        filters_[i]->setChecked((bits & filter_boxes[i].bit) != 0);
}

// The channel is checked before anything is sent, so a refusal leaves the manager's settings for
// this port as they were. With no port shown there is nothing to send, which counts as success.
bool InputDialog::apply() {
    if (shown_ < 0) return true;
    const long channel = channel_of(channel_->text());
    if (channel < 0) {
        show_stop(this, QStringLiteral(" MIDI Channel Must be between 1 and 16 "));
        channel_->setFocus();
        channel_->selectAll();
        return false;
    }
    const int16_t port = int16_t(shown_);
    ACTIVATEMIDIINPUT(port, active_->isChecked() ? 1 : 0);
    // ALL is 0 here and goes out as -1; channel 10 goes out as 9.
    SETMIDIINCHANNEL(port, int16_t(channel - 1));
    SETMIDIINTHRU(port, int16_t(echo_->currentIndex() - 1));
    // Bits the boxes do not show (real-time and the rest) stay as the manager has them.
    uint16_t bits = uint16_t(GETMIDIINFILTERS(port));
    for (size_t i = 0; i < filter_boxes.size(); ++i) {
        // Each shown bit is cleared and then set from its box. From 0x41, with only Bender ticked,
        // the result is 0x42: 0x01 goes, 0x02 comes, and 0x40, which has no box, survives.
        bits = uint16_t(bits & ~filter_boxes[i].bit);
        if (filters_[i]->isChecked()) bits |= filter_boxes[i].bit;
    }
    SETMIDIINFILTERS(port, bits);
    return true;
}

void InputDialog::step_channel(int direction) {
    long c = channel_of(channel_->text());
    // Text that is no channel counts as ALL, so stepping up from it gives 1 and stepping down
    // gives 16.
    if (c < 0) c = channel_off;
    // Adding 17 keeps the left side from going negative, where % would give a negative result:
    // down from ALL is (0 - 1 + 17) % 17 = 16, and up from 16 is 34 % 17 = 0, ALL again.
    c = (c + direction + 17) % 17; // ALL, 1..16 in a ring
    channel_->setText(c == channel_off ? all_text : QString::number(c));
}

} // namespace virella::setup

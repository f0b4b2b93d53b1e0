// "INPUTDIAL", the input set-up of each input port: active, forced channel, where it is echoed
// and which kinds of message it lets in. The port shown is sent when another port is chosen
// and on OK.
#pragma once
#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace virella::setup {

// The filter bits of the "Input Enable" boxes, in the order they are shown.
struct FilterBox {
    int id;
    const char* text;
    uint16_t bit;
};
inline constexpr std::array<FilterBox, 7> filter_boxes = {{
    {120, "&Notes", 0x01},
    {121, "&Bender", 0x02},
    {122, "Cont&rollers", 0x04},
    {123, "C&hannel Messages", 0x08},
    {124, "After&touch", 0x10},
    {125, "&Common", 0x20},
    {126, "&System Exclusive", 0x80},
}};

class InputDialog : public QDialog {
    Q_OBJECT
  public:
    explicit InputDialog(QWidget* parent = nullptr);
    // Shows the settings of input port.
    void load(int port);
    // Checks and sends the port shown; false (a message shown) when the channel is refused.
    bool apply();

  private:
    void step_channel(int direction);
    QComboBox* port_ = nullptr;
    QCheckBox* active_ = nullptr;
    QLineEdit* channel_ = nullptr;
    QComboBox* echo_ = nullptr;
    std::array<QCheckBox*, filter_boxes.size()> filters_{};
    int shown_ = -1;
};

} // namespace virella::setup

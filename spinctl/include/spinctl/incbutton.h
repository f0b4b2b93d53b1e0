// "IncButton": the small arrow button that dialogs place in up/down pairs beside a numeric field.
// It steps nothing itself: it tells its parent, by its identifier, to step once at the press,
// once more after a delay, and then at a fast rate for as long as it is held.
#pragma once
#include <QWidget>
#include <cstdint>
#include <memory>

namespace spinctl {

// The low word of the style selects the arrow: 0 points up, any other value points down.
enum : uint32_t { IB_UP = 0, IB_DOWN = 1 };

// The class name under which programs and the dialog editor know the control.
constexpr const char* incbutton_class = "IncButton";

// Delay from the press to the second step, and the period of the steps after it.
constexpr int first_repeat_ms = 500;
constexpr int fast_repeat_ms = 50;

class StepTimer;

class IncButton : public QWidget {
    Q_OBJECT
  public:
    IncButton(int id, uint32_t style, QWidget* parent = nullptr); // object name "IncButton <id>"
    ~IncButton() override;

    int id() const { return id_; }
    uint32_t style() const { return style_; }
    bool points_down() const { return (style_ & 0xFFFF) != 0; }
    bool is_pressed() const; // this button is the one held down

    QSize sizeHint() const override;

  signals:
    void command(int id); // one per step: at press, after the delay, then at each fast repeat

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void press();
    void release();
    void tick();
    void step();

    int id_;
    uint32_t style_;
    std::unique_ptr<StepTimer> timer_;
};

// The state shared by every button of the library: 1 while no button is held, and 1 while the
// held button's fast repeat runs. Only one button can be held at a time.
bool button_up();
bool repeat_running();

} // namespace spinctl

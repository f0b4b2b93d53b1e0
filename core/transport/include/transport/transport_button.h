// One transport button (window class "TransBtnClass"): draws its grey face when disabled, else
// its down or up face, and reports presses and releases to the bar, which decides what they do.
#pragma once
#include "transport/button_art.h"

#include <QPixmap>
#include <QWidget>
#include <array>
#include <functional>

namespace virella {

class TransportButton : public QWidget {
    Q_OBJECT
  public:
    TransportButton(TransportButtonId id, QSize size, QWidget* parent);

    TransportButtonId id() const { return id_; }
    bool is_down() const { return down_; }
    bool is_enabled() const { return enabled_; }
    // Each repaints only when the state changes.
    void set_down(bool down);
    void set_enabled_state(bool enabled);

    // Called at a press, and at the release inside (release) or outside (cancel) the button;
    // a disabled button reports nothing.
    enum class Action { press, release, cancel };
    std::function<void(TransportButtonId, Action)> on_click;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    TransportButtonId id_;
    bool down_ = false;
    bool enabled_ = true;
    bool held_ = false;
    // Up, down and grey, each drawn when first shown.
    std::array<QPixmap, 3> faces_;
    std::array<bool, 3> drawn_{};
};

} // namespace virella

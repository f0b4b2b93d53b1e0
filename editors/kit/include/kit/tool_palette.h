// The floating tool palette of an editor: owner-drawn glyph buttons in a grid, row by row in
// index order, each carrying its index as its control identifier. Pressing a button applies
// its kind's rule to the shared states (a radio pops up the others of its group, a toggle
// flips and pops up the one it excludes, a momentary stays down until release); releasing it
// reports the choice, and the palette closes unless its LOCK button is down. A right-button
// release on a button is a full click. Keys typed into the palette go to its owner.
#pragma once
#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <span>
#include <vector>

namespace virella::kit {

enum class ToolKind { momentary, toggle, radio };

struct ToolSpec {
    const char* key; // its settings key ("EDIT", "NOTE4")
    char glyph;      // its code in the glyph table
    ToolKind kind;
    int group = 0;     // radios of one group exclude each other
    int excludes = -1; // a toggle that, turned on, turns this one off
};

// The buttons' side for a display type: types 1 and 3, 2 and 4, 5.
int tool_button_side(int display_type);

class ToolButton : public QAbstractButton {
    Q_OBJECT
  public:
    ToolButton(char glyph, int side, QWidget* parent);
    void set_down_look(bool down);
    bool down_look() const { return down_; }
    void set_grey(bool grey);
    bool grey() const { return grey_; }
    QSize sizeHint() const override { return {side_, side_}; }

  signals:
    void right_released();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    char glyph_;
    int side_;
    bool down_ = false;
    bool grey_ = false;
};

class ToolPalette : public QWidget {
    Q_OBJECT
  public:
    // `states` holds one value per tool (0 up, 1 down) and outlives the palette; `lock` is the
    // LOCK tool's index, -1 for none. The palette is a tool window over `owner`.
    ToolPalette(QWidget* owner, const QString& class_name, std::span<const ToolSpec> tools,
                std::vector<int>& states, int columns, int button_side, int lock = -1);

    ToolButton* button(int index) const { return buttons_[size_t(index)]; }
    int count() const { return int(buttons_.size()); }
    // Greys a button that needs something missing (a region): pressing it does nothing.
    void set_grey(int index, bool grey);
    // The states changed elsewhere: the buttons show them again.
    void refresh();
    // Applies a press and a release of the button as a click does (also for keys and tests).
    void click(int index);

    // After a button's release: the tool chosen (its state already updated).
    std::function<void(int index)> chosen = [](int) {};

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    void press(int index);
    void release(int index);

    QWidget* owner_;
    std::span<const ToolSpec> tools_;
    std::vector<int>& states_;
    std::vector<ToolButton*> buttons_;
    int lock_;
};

} // namespace virella::kit

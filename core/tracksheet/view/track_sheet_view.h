// The track sheet "TrkSheet": one row per track with its settings, the cursor and the
// selection, keypad steps and cell dialogs, and the pop-up menu of new views. It redraws when
// told that the song changed (2001); its own changes go through the song document.
#pragma once
#include "sheet_host.h"
#include "sheet_painter.h"
#include "tracksheet/sheet_geometry.h"
#include "view_window.h"

#include <QTimer>
#include <functional>

class QScrollBar;
class QMenu;
class QMdiSubWindow;

namespace virella {

class TrackSheetView : public ViewWindow {
    Q_OBJECT
  public:
    explicit TrackSheetView(SheetHost& host, QWidget* parent = nullptr);

    void notify(uint16_t command, int32_t lparam) override;

    const SheetLayout& layout() const { return layout_; }
    int current_column() const { return layout_.current_column; }
    int top_track() const { return layout_.top; }
    void set_current_column(int column);
    // The current column's edit (a double click or Enter).
    void edit_current();
    // Keypad + (delta 1) or - (delta -1) on the current column of every selected track.
    void step_current(int delta, bool ctrl);
    // Makes track the only selected and the current one.
    void select_one(int track);
    // The pop-up menu of new views, as the right button opens it.
    QMenu* popup_menu() const { return popup_; }
    // Scroll positions (the scroll bars' values).
    void scroll_to_top(int track);
    void scroll_x(int pixels);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void measure();
    void relayout();
    void update_scroll_ranges();
    int client_width() const;
    int client_height() const;
    const Song& song() const { return host_.document().song(); }
    int current() const;
    // Selection and current track, not edits: the song is not marked changed.
    void change_selection(const std::function<void(Song&)>& change);
    // An edit of track settings under the column's undo label.
    bool edit_tracks(const char* label, unsigned touches, const std::function<bool(Song&)>& edit);
    std::vector<int> selected_tracks() const;
    void move_cursor(int key, bool shift, bool ctrl);
    void ensure_column_visible();
    void select_range(Song& s, int from, int to, bool clear_outside);
    void autoscroll();
    void watch_activation();
    void edit_names();
    void edit_value_column(int column);
    void send_for(const std::vector<int>& tracks, StepSend what);

    SheetHost& host_;
    SheetLayout layout_;
    SheetColours colours_;
    SheetTextCache texts_;
    QScrollBar* vbar_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    QMenu* popup_ = nullptr;
    QTimer scroll_timer_;
    int anchor_ = 0;
    int scroll_direction_ = 0; // 1 up, 2 down
    bool dragging_ = false;
    bool ctrl_drag_ = false;
    bool just_activated_ = false;
    QWidget* watched_ = nullptr;
};

} // namespace virella

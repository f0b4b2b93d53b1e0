// The song editor "SongEdit": one row per track, one cell per bar filled where the track starts
// a note, marked bars shaded for the selected tracks, bookmark names and the song position's
// bar in the header. Clicks and drags select tracks and mark bars as regions; the keys move the
// current track and the song position and insert or delete time. It redraws when told that
// the song changed (2001) or the position moved (2000), repainting only the cells that changed.
#pragma once
#include "editor_painter.h"
#include "song_editor/bar_index.h"
#include "song_editor/editor_layout.h"
#include "song_editor_host.h"
#include "view_window.h"

#include <QTimer>
#include <functional>

class QMenu;
class QPushButton;
class QScrollBar;

namespace virella {

class SongEditorView : public ViewWindow {
    Q_OBJECT
  public:
    explicit SongEditorView(SongEditorHost& host, QWidget* parent = nullptr);

    void notify(uint16_t command, int32_t lparam) override;

    SongEditorHost& host() { return host_; }
    const song_editor::EditorLayout& layout() const { return layout_; }
    const song_editor::EditorGeometry& geometry() const { return geometry_; }
    const song_editor::BarIndex& bar_index() const { return index_; }
    // The centre of the cell of `track` (0-based) and `bar` (1-based), in view coordinates;
    // a point outside the view when the cell is not shown.
    QPoint cell_centre(int track, uint32_t bar) const;
    QScrollBar* horizontal_bar() const { return hbar_; }
    QScrollBar* vertical_bar() const { return vbar_; }
    QMenu* popup_menu() const { return popup_; }
    QPushButton* bookmarks_button() const { return button_; }
    // Cells whose fill differed from what was drawn at the last layout, and so were repainted.
    int cells_invalidated() const { return invalidated_; }
    // Cells drawn by the last paint, and the paints so far.
    int cells_painted() const { return painted_; }
    int paints() const { return paints_; }
    // The Edit Book Marks dialog (the header's button and command 808).
    void edit_bookmarks();
    int client_width() const;
    int client_height() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    const Song& song() const { return host_.document().song(); }
    editing::RegionList& regions() { return host_.edit_state().regions; }
    void measure();
    // Lays the view out again and asks to repaint what changed; `anchor` first moves the view
    // to the song position's bar.
    void relayout(bool anchor = false);
    void update_scroll_ranges();
    void invalidate_changes(const song_editor::EditorLayout& before);
    int current() const;
    void change_selection(const std::function<void(Song&)>& change);
    void select_range(Song& s, int from, int to, bool clear_outside);
    void move_track(int key, bool ctrl);
    void move_position_bars(int bars);
    void go_to_bar(uint32_t bar);
    void scroll_to_bar(uint32_t bar);
    void scroll_to_track(int top);
    void shift_time(bool insert);
    void on_hbar_action(int action);
    void drag_to(const QPoint& at, bool ctrl);
    void mark_bars(uint32_t from_bar, uint32_t to_bar, bool replace_last);
    void autoscroll();

    SongEditorHost& host_;
    song_editor::EditorGeometry geometry_;
    song_editor::EditorLayout layout_;
    song_editor::BarIndex index_;
    song_editor::EditorColours colours_;
    QScrollBar* hbar_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    QPushButton* button_ = nullptr;
    QMenu* popup_ = nullptr;
    QTimer scroll_timer_;
    uint32_t first_bar_ = 1;
    int top_ = 0;
    int anchor_ = 0;
    bool button_down_ = false;
    bool drag_in_grid_ = false;
    bool drag_ctrl_ = false;
    uint32_t drag_start_bar_ = 1;
    int drag_row_ = 0;
    int scroll_direction_ = 0; // 1 right, 2 left, 3 up, 4 down
    bool own_change_ = false;  // a selection change of this view is being applied
    bool full_repaint_ = true;
    int invalidated_ = 0;
    int painted_ = 0;
    int paints_ = 0;
};

} // namespace virella

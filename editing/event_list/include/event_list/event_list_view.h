// The event list "EvList": one track's events as a table from the song position on, one event
// per line, with the current line, the keys and scroll bars that move it (and the song position
// with it), the pop-up menu, and insert, edit and delete of single events through the event
// dialogs. It rebuilds when told that the song changed (2001), follows the position while the
// song plays (2000) and the track sheet's track (2007); its own edits go through the document.
#pragma once
#include "event_list/event_list_host.h"
#include "event_list/list_layout.h"
#include "event_list/list_painter.h"
#include "view_window.h"

#include <QTimer>
#include <functional>
#include <vector>

class QMenu;
class QScrollBar;

namespace virella {

class EventListView : public ViewWindow {
    Q_OBJECT
  public:
    static constexpr uint16_t kKind = 0x305;
    static constexpr int kHelpContext = 503;
    static constexpr int kPreviewMs = 500;

    EventListView(EventListHost& host, int track, QWidget* parent = nullptr);

    void notify(uint16_t command, int32_t lparam) override;

    int track() const { return layout_.track; }
    const evlist::ListLayout& layout() const { return layout_; }
    const EventListFilter& filter() const { return filter_; }
    // The current line's event index; none when no line holds an event.
    std::optional<uint32_t> current_event() const;
    // Tests answer the event dialogs themselves.
    void set_dialogs(EventDialogs* dialogs) { override_ = dialogs; }
    QMenu* popup_menu() const { return popup_; }
    QScrollBar* vertical_bar() const { return vbar_; }
    QScrollBar* horizontal_bar() const { return hbar_; }
    const QTimer& preview_timer() const { return preview_; }

    const Track& song_track() const { return track_events(); }
    // The event becomes the current line and the song position moves to it.
    void select_event(uint32_t index);

    // The pop-up menu's commands, as the keys and the menu give them.
    void insert_event();
    void delete_event();
    void edit_event();
    void change_track();
    void change_filter();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Closing the MDI window ends a note the preview still sounds, so that none is left hanging.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    const Song& song() const { return host_.document().song(); }
    const Track& track_events() const { return song().patinfo[size_t(layout_.track)]; }
    EventDialogs& dialogs() { return override_ ? *override_ : host_.dialogs(); }
    void build_popup();
    void measure();
    int client_width() const;
    int client_height() const;
    void update_scroll_ranges();
    void renew_title();
    void watch_parent();
    void set_track(int track);
    void reindex();

    // Lines from `first` with the current line at `row` (clamped to the lines shown).
    void lay_out(uint32_t first, int row);
    // The event at the song position: the track's current event when it stands for it.
    uint32_t position_event() const;
    // The lines around the track's current event, keeping the current line's row.
    void rebuild();
    // The event becomes the current line, on row `row` when there are events enough before it.
    void show_event(uint32_t index, int row);
    void follow_position();
    void set_current_row(int row);
    void update_vertical_bar();

    // Moves of the current line; each sets the song position to the new current event.
    bool line_down();
    bool line_up();
    void page_down();
    void page_up();
    void drag_to(int position);
    void select_row(int row);
    void moved();
    void preview_current();
    void scroll_action(int action);

    // One undoable edit of this window's track, refused while the clock runs.
    bool edit_track(const char* label, const std::function<bool(Song&)>& edit);
    void insert_system_exclusive(uint32_t time);
    void edit_note(uint32_t index, const EventFields& fields);
    void edit_in_place(uint32_t index, const EventFields& fields);
    // The event equal to `e`, searched from the first event of its time on.
    uint32_t find_event(const Event& e) const;

    EventListHost& host_;
    EventDialogs* override_ = nullptr;
    evlist::ListLayout layout_;
    evlist::ListColours colours_;
    EventListFilter filter_;
    std::vector<uint32_t> scroll_index_; // the track's events that are not note-offs
    QScrollBar* vbar_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    QMenu* popup_ = nullptr;
    QTimer preview_;
    QWidget* watched_ = nullptr;
};

} // namespace virella

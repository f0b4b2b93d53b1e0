// The staff window, class "Staff": up to four systems of a treble and a bass staff showing one
// track as notation, the status strip with its paging buttons along the top, the floating
// palette of 21 tools on a right click, and editing with the pencil, by dragging (Ctrl copies)
// and with the eraser. The page is a geometry record laid out from the score model and painted
// from it.
#pragma once
#include "kit/editor_host.h"
#include "kit/overlay_canvas.h"
#include "kit/tool_palette.h"
#include "staff_dialogs.h"
#include "staff_layout.h"
#include "staff_print.h"
#include "staff_tools.h"
#include "view_window.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;

namespace virella::staff {

class MusicFont;
class StaffView;

// The strip of "Note:", "Vel:", "Ch:", "Pos:", "Dur:" and "Mouse:" with the paging buttons 100
// (page up) and 101 (page down) at its right end.
class StaffStatus : public QWidget {
    Q_OBJECT
  public:
    explicit StaffStatus(StaffView& view);
    void set_text(const QString& text);
    QString text() const { return text_; }
    QAbstractButton* page_up() const { return up_; }
    QAbstractButton* page_down() const { return down_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    QString text_;
    QAbstractButton* up_;
    QAbstractButton* down_;
};

class StaffCanvas : public kit::OverlayCanvas {
    Q_OBJECT
  public:
    explicit StaffCanvas(StaffView& view);

  protected:
    void paint_picture(QPainter& painter, const QRect& dirty) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

  private:
    StaffView& view_;
};

class StaffView : public ViewWindow {
    Q_OBJECT
  public:
    StaffView(kit::EditorHost& host, int track, const char* settings_file,
              QWidget* parent = nullptr);
    ~StaffView() override;

    void notify(uint16_t command, int32_t lparam) override;

    int track() const { return track_; }
    const PageGeometry& page() const { return page_; }
    StaffSettings& settings() { return settings_; }
    StaffCanvas* canvas() const { return canvas_; }
    StaffStatus* status() const { return status_; }
    kit::ToolPalette* palette() const { return palette_; }
    // The event index of the track's current note (Left, Right, Delete, Enter); -1 none.
    int current_note() const { return current_; }

    // Rebuilds the staffs at the page holding the song position.
    void rebuild();
    void open_palette(const QPoint& global);
    void tool_chosen(int index);
    bool open_score_options();
    bool open_resolution();
    // The PRINT dialog, then the pages; false when cancelled or nothing printed.
    bool print();
    // Page Down / Page Up as the keys and the strip's buttons do.
    void page_down();
    void page_up();

    // Pointer handling, in canvas coordinates.
    void press(const QPoint& p, Qt::KeyboardModifiers mods);
    void move(const QPoint& p);
    void release(const QPoint& p, Qt::KeyboardModifiers mods);
    void double_click(const QPoint& p);
    void paint(QPainter& painter, const QRect& dirty);

    // After each printed page (tests press the progress box's Cancel here).
    std::function<void(int page)> print_page_done;
    const PrintResult& last_print() const { return last_print_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent*) override {}
    void closeEvent(QCloseEvent* e) override;

  private:
    struct Drag {
        Event on;
        uint32_t duration = 0;
        size_t index = 0; // of the picked note-on
        int system = 0;
        PointedNote target;
    };
    const Song& song() const;
    score::TrackSource source() const;
    uint32_t ppq() const;
    const NoteBox* note_box_at(const QPoint& p) const;
    bool change(const char* label, const std::function<bool(Song&)>& edit);
    void insert_at(const PointedNote& n);
    void erase(size_t index);
    void finish_drag(const QPoint& p, bool copy);
    void update_status(const QPoint& p);
    void select_note(int direction);
    void open_note_dialog();
    void update_title();
    void set_page_bar(uint32_t bar);

    kit::EditorHost& host_;
    int track_;
    const char* settings_file_;
    StaffSettings settings_;
    std::unique_ptr<MusicFont> font_;
    PageGeometry page_;
    uint32_t page_bar_ = 1;
    int current_ = -1;
    std::optional<Drag> drag_;
    StaffStatus* status_ = nullptr;
    StaffCanvas* canvas_ = nullptr;
    QPointer<kit::ToolPalette> palette_;
    PrintResult last_print_;
};

} // namespace virella::staff

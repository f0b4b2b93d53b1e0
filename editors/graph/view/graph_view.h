// A graph editor: one kind of data of one track (the conductor's tempo for the tempo map) drawn
// against the time of a page of whole measures, redrawn with the pencil, marked into regions
// and transformed by the tools of its palette. It learns of song changes only through the view
// notifications and changes the song only through the document's commands.
#pragma once
#include "graph/pencil.h"
#include "graph/points.h"
#include "graph/value_tools.h"
#include "graph_geometry.h"
#include "graph_tools.h"
#include "kit/editor_host.h"
#include "kit/overlay_canvas.h"
#include "kit/tool_palette.h"
#include "view_window.h"

#include <QPointer>
#include <QScrollBar>

#include <functional>
#include <optional>

namespace virella::graph {

class GraphView;
class ValueDialog;

// The drawing surface: its picture is the view's, its mouse goes to the view.
class GraphCanvas : public kit::OverlayCanvas {
    Q_OBJECT
  public:
    GraphCanvas(GraphView& view, QWidget* parent);

  protected:
    void paint_picture(QPainter& painter, const QRect& dirty) override;
    void autoscroll(int direction) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    GraphView& view_;
};

class GraphView : public ViewWindow {
    Q_OBJECT
  public:
    // `track` is not used by the tempo map.
    GraphView(kit::EditorHost& host, Kind kind, int track, QWidget* parent = nullptr);
    ~GraphView() override;

    // What the frame gives beyond the host: its commands (the shared zoom 309/310).
    std::function<void(uint16_t)> frame_command = [](uint16_t) {};
    // The CHANNEL dialog: the chosen channel 0..15, nothing on Cancel.
    std::function<std::optional<int>(QWidget*, int)> ask_channel;

    void notify(uint16_t command, int32_t lparam) override;

    Kind graph_kind() const { return target_.kind; }
    const Target& target() const { return target_; }
    const kit::Page& page() const { return page_; }
    const GraphGeometry& geometry() const { return geo_; }
    GraphCanvas* canvas() const { return canvas_; }
    // The canvas point of a tick and a value.
    QPoint point_of(uint32_t tick, int value) const;
    bool edit_mode() const;
    kit::ToolPalette* palette() const;
    ValueDialog* value_dialog() const;
    // The palette's button at `index` pressed and released.
    void choose_tool(int index);
    // Opens the palette at a canvas point, as a right click does.
    void open_palette(const QPoint& at);
    // Opens a value dialog by its resource name ("SHIFT", "SCALE", "LIMIT", "FIT").
    bool open_value_dialog(const QString& name);
    QString status_value() const { return status_value_; }
    QString status_time() const { return status_time_; }
    const std::vector<Point>& points() const { return points_; }

    // The canvas's picture and mouse.
    void paint(QPainter& painter, const QRect& dirty);
    void press(QMouseEvent* event);
    void move(QMouseEvent* event);
    void release(QMouseEvent* event);
    void pointer_left();
    void scroll_page(int measures);
    // The canvas has a new size: the parts are laid out again.
    void relayout();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    enum class Drag { none, mark, value, pencil, tempo_point };

    const Song& song() const { return host_.document().song(); }
    void recompute_page();
    void rebuild();
    void redraw();
    void renew_title();
    void set_track(int track);
    void update_scroll_range();
    void follow_position();
    void show_status(const QPoint& at);
    bool in_graph(const QPoint& at) const;
    QPoint to_graph(const QPoint& at) const;

    // Edits through the document with an undo label.
    bool edit(const char* label, const std::function<bool(Song&)>& change);
    void run_tool(Tool tool);
    Msg apply_value_tool(ValueTool tool, const ToolValues& values);
    void open_dialog(ValueTool tool);
    void close_value_dialog();
    void refresh_palette_grey();
    std::pair<uint32_t, uint32_t> tempo_region() const;

    void press_mark(const QPoint& g);
    void press_pencil(const QPoint& g);
    void press_tempo(const QPoint& g, Qt::KeyboardModifiers mods);
    void finish_mark(const QPoint& g, Qt::KeyboardModifiers mods);
    void finish_value(const QPoint& g);
    void finish_tempo(const QPoint& g);
    int handle_at(const QPoint& g) const;

    void select_neighbour(int direction);
    void delete_current();
    void open_current();
    std::optional<size_t> current_event() const;

    kit::EditorHost& host_;
    Target target_;
    kit::Page page_;
    GraphGeometry geo_;
    std::vector<Point> points_;
    GraphCanvas* canvas_;
    QScrollBar* scroll_;
    bool updating_scroll_ = false;
    QPointer<QWidget> watched_; // the MDI window whose state the title follows

    Drag drag_ = Drag::none;
    QPoint drag_from_;
    QPoint last_;
    Columns columns_;
    int drag_point_ = -1; // the dragged tempo point's index in points_

    QString status_value_, status_time_;
};

} // namespace virella::graph

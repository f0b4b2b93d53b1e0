// The note editor, window class "NoteEdit": the notes of one track as bars over a keyboard for
// a page of whole measures that follows the song position; select, audition, insert, move,
// resize and delete notes with the mouse and the keys, mark regions, and enter notes step by
// step from MIDI input. Its picture is built from a PageView record (note_table.h) and drawn
// on the kit's overlay canvas.
#pragma once
#include "kit/editor_host.h"
#include "kit/overlay_canvas.h"
#include "kit/tool_palette.h"
#include "note_table.h"
#include "note_tools.h"
#include "view_window.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

class QScrollBar;

namespace virella::note {

class NoteEditorView;

// The drawing surface: the picture from the view's record, the mouse to the view.
class NoteCanvas : public kit::OverlayCanvas {
    Q_OBJECT
  public:
    explicit NoteCanvas(NoteEditorView& view);
    // Draws the whole picture (for the benchmark and the tests' images).
    void render(QPainter& painter) { paint_picture(painter, rect()); }

  protected:
    void paint_picture(QPainter& painter, const QRect& dirty) override;
    void autoscroll(int direction) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    NoteEditorView& view_;
};

class NoteEditorView : public ViewWindow {
    Q_OBJECT
  public:
    // Its kind in the frame's view table and layout files.
    static constexpr uint16_t kKind = 0x306;
    // `settings_file` is the user file of the tool states ("REVIVE.INI").
    NoteEditorView(kit::EditorHost& host, ToolDialogs& dialogs, int track,
                   std::string settings_file, QWidget* parent = nullptr);
    ~NoteEditorView() override;

    void notify(uint16_t command, int32_t lparam) override;
    void midi_command(uint16_t command, uint32_t lparam) override;

    // Where the CHANNEL and VELOCITY dialogs come from (tests put a fake here).
    void set_tool_dialogs(ToolDialogs& dialogs) { dialogs_ = &dialogs; }

    // The frame's command identifiers the view asks for (Zoom In 309, Zoom Out 310).
    std::function<bool(uint16_t)> frame_command = [](uint16_t) { return false; };

    // What tests and the benchmark look at.
    int track() const { return track_; }
    const Layout& layout() const { return layout_; }
    const PageView& page_view() const { return view_; }
    NoteCanvas& canvas() const { return *canvas_; }
    QScrollBar* vertical_bar() const { return vbar_; }
    QScrollBar* horizontal_bar() const { return hbar_; }
    std::vector<int>& tool_states() { return states_; }
    int new_channel() const { return channel_; }
    int new_velocity() const { return velocity_; }
    int held_keys() const { return held_; }
    const QString& mouse_pitch_text() const { return mouse_pitch_; }
    const QString& mouse_position_text() const { return mouse_position_; }
    kit::ToolPalette* tool_palette() const;
    // The grid's top left in the canvas.
    QPoint grid_origin() const { return {layout_.grid.left, layout_.grid.top}; }
    // Opens the palette with its corner at `global` (as a right click does).
    void open_palette(const QPoint& global);
    // Rebuilds the record from the song (as before every paint and hit test).
    void rebuild();

    // Called by the canvas.
    void paint(QPainter& painter, const QRect& dirty);
    void press(QMouseEvent& event);
    void move(QMouseEvent& event);
    void release(QMouseEvent& event);
    void pointer_left();
    void scroll_step(int direction);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    enum class Drag { none, mark, resize, move };

    const Song& song() const { return host_.document().song(); }
    const Track& track_events() const { return song().patinfo[size_t(track_)]; }
    uint16_t ppq() const { return song().songinfo.resolution; }
    bool editable() const;

    void relayout();
    void recompute_page();
    void repaint_all();
    void renew_title();
    void update_scroll_bars();
    void follow_position();
    void update_position_line();
    void update_status();

    // Edits.
    void insert_note(uint32_t tick, int pitch, int velocity);
    void finish_resize(const QRect& rect);
    void finish_move(const QRect& rect);
    void delete_highlighted();
    void edit_highlighted();
    // Makes event `index` the track's current event and the song position its tick.
    void select_event(uint32_t index, bool audition);
    void audition(const Event& note);
    std::optional<uint32_t> note_on_index(uint32_t tick, uint8_t status, uint8_t pitch) const;

    void step_to(uint32_t position);
    void select_neighbour(int direction);
    void show_pitch(int pitch);
    void shift_octaves(int delta);
    void page_position(int direction);
    void measure_step(int direction);
    void set_first_measure(uint32_t measure);
    void set_mouse_texts(int x, int y, bool inside);
    void tool_chosen(int index);
    void choose_track();
    void set_cursor_for(int x, int y, Qt::KeyboardModifiers mods);

    kit::EditorHost& host_;
    ToolDialogs* dialogs_;
    std::string settings_file_;
    NoteCanvas* canvas_;
    QScrollBar* vbar_;
    QScrollBar* hbar_;

    int track_ = 0;
    uint32_t first_measure_ = 1;
    int lowest_octave_ = kDefaultLowestOctave;
    Layout layout_;
    PageView view_;
    std::vector<int> states_;
    int channel_ = 0;
    int velocity_ = 64;
    int held_ = 0;
    QString mouse_pitch_ = QStringLiteral("- - ");
    QString mouse_position_ = QStringLiteral("- - - - - ");

    Drag drag_ = Drag::none;
    int drag_entry_ = -1;
    NoteEntry dragged_;
    QPoint grab_;
    QRect drag_rect_;
    int mark_x_ = -1;
    int last_pitch_ = -1;
    bool updating_bars_ = false;
    bool watching_ = false;
};

} // namespace virella::note

// The transport bar (window class "Transport", child identifier 2): the five buttons, the song
// position as bar:beat:tick and as SMPTE time, the sync mode, the meter and the tempo. The
// meter, tempo and position fields step with a left (up) or right (down) click and repeat while
// the mouse is held. It reads and commands the program only through its TransportHost. It
// repaints only the characters whose text changed, at most once a screen frame, and nothing
// while it is hidden or its window is minimised.
#pragma once
#include "transport/button_art.h"
#include "transport/glyph_cells.h"
#include "transport/repeat_timer.h"
#include "transport/transport_dialogs.h"
#include "transport/transport_host.h"
#include "transport/transport_keys.h"
#include "transport/transport_metrics.h"

#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace virella {

class MessagePresenter;
class TransportButton;

// The texts the bar shows, each in its own area.
enum class TransportText { smpte, sync, position, meter, tempo };

// The six fields that step with a click.
enum class TransportField { bars, beats, ticks, meter_beats, meter_unit, tempo };

// Commands of the frame the bar carries out.
enum TransportCommand : int {
    cmd_smpte_display = 608,
    cmd_goto_time = 800,
    cmd_goto_position = 801,
    cmd_goto_start = 802,
    cmd_goto_end = 803,
    cmd_previous_measure = 804,
    cmd_next_measure = 805,
};

class TransportBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kChildId = 2;

    TransportBar(TransportHost& host, const TransportMetrics& metrics, QWidget* parent = nullptr);
    ~TransportBar() override;

    const TransportMetrics& metrics() const { return metrics_; }

    // ---- Keys and commands

    void press_key(TransportKey key);
    // F2..F6, Space and the transport letters; false for a key the bar does not take.
    bool handle_key(const QKeyEvent& event);
    // Commands 150..154, 608 and 800..805; false for any other. Dialogs report through
    // `presenter`, which must outlive the bar (set_presenter).
    bool command(int id);
    void set_presenter(MessagePresenter* presenter) { presenter_ = presenter; }

    // ---- Button display: the button to show down (record, play, fast forward or stop); the
    // other three go up, play and fast forward are enabled unless record is down, record
    // unless play or fast forward is down. Ignored while a recording is paused.
    void show_button(TransportButtonId button);
    bool button_down(TransportButtonId button) const;
    bool button_enabled(TransportButtonId button) const;

    // ---- Display

    // Reads the host and redraws the fields whose text changed; the button display follows
    // the run state. The frame calls it from its timer and after its notices.
    void refresh();
    // During a lead-in the count-in beat replaces the position; end_count_in restores it.
    void show_count_in(uint32_t ticks);
    void end_count_in();
    // The texts as they are shown now.
    QString position_text() const { return shown_.position; }
    QString smpte_text() const { return shown_.smpte; }
    QString sync_text() const { return shown_.sync; }
    QString tempo_text() const { return shown_.tempo; }
    QString meter_text() const; // "beats/unit"

    SmpteDisplay smpte_display() const { return smpte_; }
    void set_smpte_display(const SmpteDisplay& display);

    // The click rectangle of a field, and the area a text is shown in, in the bar's
    // coordinates.
    QRect field_rect(TransportField field) const;
    QRect text_rect(TransportText text) const;
    QRect button_rect(TransportButtonId button) const;

    // ---- Goto and the moves; those that change the position do nothing while the clock runs
    // unless said otherwise.

    void goto_time(const Smpte& time); // allowed while running
    void goto_position(const Bbt& position);
    void goto_start();
    void goto_end_of_song();           // allowed while running
    void goto_end_of_track(int track); // allowed while running
    void previous_measure();
    void next_measure();
    void next_beat();
    void previous_beat();
    void next_tick();
    void previous_tick();
    void forward_bars(uint32_t n);
    void back_bars(uint32_t n);

    // Replaces the source of the repeat timers (an empty factory restores Qt's).
    void set_repeat_timer_factory(RepeatTimerFactory factory);
    // Replaces the clock (milliseconds) and the timers that pace repaints to the screen's frame
    // rate (empty ones restore the steady clock and Qt's timers). A change is painted at once
    // when the last paint is a frame's interval old; the changes made within the interval are
    // painted together when it ends.
    void set_paint_pacing(std::function<int64_t()> clock_ms, RepeatTimerFactory timers);
    // Whether changes wait for the end of a frame's interval or for a minimised window.
    bool repaint_pending() const { return !pending_.isEmpty(); }
    // The milliseconds of one frame of the bar's screen.
    int frame_interval_ms() const;

  signals:
    // The tempo text was redrawn (the tempo dialog refreshes from it).
    void tempo_shown(uint16_t tempo);
    // A button was released: the frame takes the keyboard focus back.
    void focus_to_frame();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Shown {
        QString position, smpte, sync, tempo;
        std::optional<Meter> meter;
        std::optional<uint32_t> frames;
        std::optional<uint16_t> tempo_value;
    };

    void key_play();
    void key_record();
    void key_stop();
    void key_rewind();
    void key_fast_forward();
    void key_pause();
    void button_clicked(TransportButtonId button, int action);

    bool clock_runs() const;
    // The host's clock state and sync mode, asked once for a whole refresh: each question is a
    // call to the manager.
    ClockState clock_state() const;
    SyncMode sync_mode() const;
    void move_to(uint32_t ticks, bool send_now);
    using PositionMove = uint32_t (*)(const MeterMap&, uint16_t, uint32_t);
    void move_stopped(PositionMove move); // nothing while the clock runs
    void step_field(TransportField field, bool up);
    void step_meter(TransportField field, bool up);
    void step_tempo(bool up);
    void repeat_fired();
    std::optional<TransportField> field_at(QPoint point) const;

    void update_position();
    void update_smpte();
    void update_sync();
    void update_meter();
    void update_tempo();
    void follow_run_state();
    QRect smpte_rect() const;
    QRect sync_rect() const;
    QRect position_rect() const;
    QRect meter_rect() const;
    QRect tempo_rect() const;

    // Repaints `area` now, or with the next frame when one was painted within this frame.
    void repaint_area(const QRegion& area);
    void end_frame_interval();
    int64_t paint_clock_ms() const;
    // The two counters draw each character in a cell of a row: the cells from `origin`, and
    // the area their repaints keep to.
    struct CellRow {
        QPoint origin;
        QSize cell;
        QRect area;
        int cells = 0;
    };
    CellRow smpte_row() const;
    CellRow position_row() const;
    QRect position_window() const;
    void show_text(QString& shown, const QString& text, const CellRow& row);
    void prepare_glyphs();
    void paint_cells(QPainter& p, const QRegion& region, const GlyphCells& glyphs,
                     const QString& text, const CellRow& row);
    void paint_position(QPainter& p, const QRegion& region);
    void paint_meter(QPainter& p);
    void paint_tempo(QPainter& p);

    TransportHost& host_;
    TransportMetrics metrics_;
    MessagePresenter* presenter_ = nullptr;
    std::array<TransportButton*, kTransportButtons> buttons_{};
    SmpteDisplay smpte_;
    Smpte goto_time_; // the Time dialog's values, kept between uses
    Shown shown_;
    std::optional<QString> count_in_;
    struct Asked {
        ClockState clock;
        SyncMode sync;
    };
    std::optional<Asked> asked_; // during refresh()

    RepeatTimerFactory timer_factory_;
    std::unique_ptr<RepeatTimer> repeat_;
    std::optional<TransportField> held_field_;
    bool held_up_ = true;

    std::function<int64_t()> paint_clock_;
    RepeatTimerFactory paint_timer_factory_;
    std::unique_ptr<RepeatTimer> pacer_;
    bool pacing_ = false; // changes wait for the end of the last paint's frame interval
    bool painted_ = false;
    int64_t last_paint_ms_ = 0;
    QRegion pending_;                  // the changes that wait
    QPointer<QWidget> watched_window_; // minimised with changes pending: its restore paints
    GlyphCells smpte_glyphs_, position_glyphs_;
    qreal glyph_ratio_ = 0; // the pixel ratio the glyphs were drawn for
    int smpte_advance_ = 1; // of a character of the fixed system font
};

} // namespace virella

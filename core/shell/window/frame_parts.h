// The frame's helpers: the engine's view onto the frame, the transport host on the document and
// the engine, and the Options dialogs.
#pragma once
#include "dialogs/manager_settings.h"
#include "engine/engine.h"
#include "transport/transport_host.h"

#include <memory>

namespace virella {

class Frame;
// Declarations are enough for the unique_ptr members below, so users of this header do not pull in
// the dialogs.
class ChannelFilterDialog;
class MetronomeDialog;
class ControlsDialog;

// The engine's way to reach the user interface. It keeps no state besides the frame, and each
// notice is acted on at once or handed to one of the frame's timers.
class FrameEngineView : public EngineView {
  public:
    explicit FrameEngineView(Frame& frame) : frame_(frame) {}
    void show_message(EngineMsg msg) override;
    void beep() override;
    void show_button(ShownButton) override;
    void reset_beat_display() override;
    void show_count_in(uint32_t position) override;
    void update(ViewUpdate v) override;
    void midi_command(uint16_t command, uint32_t lparam) override;
    void refresh() override;
    void run_relocated() override;
    void setting_changed(uint16_t selector) override;
    void write_song(const std::function<void()>& change) override;
    void poll_soon() override;
    void relocation_wanted() override;
    void finish_recording() override;

  private:
    void refresh_transport();
    Frame& frame_;
};

// Gives the transport controls the state of the song and clock and carries out their requests.
// Values are read afresh from the document and engine on each call, so nothing here can go stale;
// the pause flag is the one thing it stores.
class FrameTransportHost : public TransportHost {
  public:
    explicit FrameTransportHost(Frame& frame) : frame_(frame) {}
    uint32_t song_position() const override;
    ClockState clock_state() const override;
    bool recording() const override;
    bool playback_disabled() const override;
    SyncMode sync_mode() const override;
    bool connected() const override;
    uint32_t time_code_frames(bool absolute) const override;
    Meter meter() const override;
    uint16_t tempo() const override;
    TempoRange tempo_range() const override;
    const MeterMap& meter_map() const override;
    const Conductor& conductor() const override;
    uint16_t resolution() const override;
    uint32_t song_end() const override;
    uint32_t track_end(int track) const override;
    // The flag is only kept here and does not touch the clock. FrameRecord::finish_take() reads it
    // and hands it to the recorder when the take ends.
    bool record_paused() const override { return paused_; }
    void set_record_paused(bool paused) override { paused_ = paused; }
    void start_playback() override;
    void start_recording() override;
    void stop_clock() override;
    void resume_clock() override;
    void fast_forward() override;
    void normal_speed() override;
    void rewind() override;
    void go_to_start() override;
    void set_position(uint32_t ticks, bool send_now) override;
    uint32_t set_msec_position(uint32_t milliseconds) override;
    void set_tempo(uint16_t tempo) override;
    void set_meter(Meter meter) override;
    void beep() override;

  private:
    // Const, yet it gives a link that can be changed: the link belongs to the frame's
    // dependencies, not to this object.
    ManagerLink& link() const;
    Frame& frame_;
    bool paused_ = false;
};

// The manager settings the Options dialogs read and write, on the engine's link.
class LinkSettings : public ManagerSettings {
  public:
    explicit LinkSettings(ManagerLink& link) : link_(link) {}
    int32_t info(int16_t selector) override { return link_.INFOMIDI(selector); }
    void set_flags(int16_t selector, uint16_t value) override {
        link_.SETFLAGSMIDI(selector, value);
    }

  private:
    // Not owned; the link has to outlive this object and the dialogs that use it.
    ManagerLink& link_;
};

// Runs the Options commands. The dialogs are built once, on the document's engine song, and reused
// each time a command is chosen.
class FrameOptions {
  public:
    FrameOptions(Frame& frame, ManagerLink& link);
    ~FrameOptions();
    void channel_filter();
    void metronome();
    void controls();
    void midi_echo();
    void overdub();

  private:
    void run(class OptionsDialog& dialog);
    Frame& frame_;
    // Must stay above the dialogs: members are built in this order and destroyed in reverse, and
    // the metronome dialog is given these settings when it is built.
    LinkSettings settings_;
    std::unique_ptr<ChannelFilterDialog> channel_filter_;
    std::unique_ptr<MetronomeDialog> metronome_;
    std::unique_ptr<ControlsDialog> controls_;
};

} // namespace virella

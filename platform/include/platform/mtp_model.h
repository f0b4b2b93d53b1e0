// A device model of the MIDI Time Piece on its PC card: base + 0 data in, base + 1 status
// (0x01 a byte waits, 0x02 ready for output, 0x08 busy), base + 2 data out.
//
// Output: F5 n selects output cable n - 1 for the bytes that follow; system-exclusive messages
// with the maker bytes 00 00 33 are commands to the interface itself (identify, interrupt
// select, set-up, sync, stripe) and are kept; everything else reaches the wire on the cable.
// Input: bytes from a cable are announced by F5 (cable + 1) when the cable changes; quarter
// frames of its time-code reader come unannounced. Its IRQ is the one the interrupt-select
// command chose (code 0 IRQ 2, 1 IRQ 3, 2 IRQ 7, 3 IRQ 5), raised only while enabled.
// While striping, it reports the position it writes as full time-code messages, each time the
// host looks and the writer has moved on a frame (by the system's clock).
#pragma once
#include "platform/midi_wire.h"
#include "platform/portbus.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace platform {

struct TimeCode {
    uint8_t hours = 0, minutes = 0, seconds = 0, frames = 0;
    bool operator==(const TimeCode&) const = default;
};

// Frame-rate index as the interface numbers them: 0 24 fps, 1 25 fps, 2 30 drop, 3 30 non-drop.
TimeCode next_frame(TimeCode t, int rate_index);

struct MtpConfig {
    uint16_t base = 0x340;
    int units = 1;           // 8 cables each way per unit
    bool answers = true;     // false: identify gets no answer (a dead or absent unit)
    bool stuck_busy = false; // busy bit stays set
    // Time code reaching the reader whenever the host looks: every status read with nothing
    // waiting brings the next quarter frame (a tape rolling under an endless reader).
    bool free_running_time_code = false;
};

class MtpModel : public PortDevice {
  public:
    MtpModel(const MtpConfig& config, MidiWire* out);
    ~MtpModel() override;
    MtpModel(const MtpModel&) = delete;
    MtpModel& operator=(const MtpModel&) = delete;
    bool attached() const { return attached_; }

    // MIDI arriving on an input cable (0-based).
    void feed_input(int cable, const uint8_t* bytes, size_t count);
    // The time-code reader: sets where the tape is and at which rate, then reads `count`
    // quarter frames from it (F1 nn each, pieces 0..7 in turn, two frames per eight).
    void set_time_code(TimeCode start, int rate_index);
    void read_quarter_frames(int count);

    // Commands received, each a whole system-exclusive message.
    std::vector<std::vector<uint8_t>> commands() const;
    void clear_commands();
    int irq() const; // -1 until an interrupt select
    bool interrupt_enabled() const;
    bool striping() const;
    TimeCode stripe_position() const;
    uint8_t sync_unit() const;
    bool time_code_sync() const;
    const MtpConfig& config() const { return config_; }
    void set_answers(bool answers);

    uint8_t port_read(uint16_t offset) override;
    void port_write(uint16_t offset, uint8_t value) override;

  private:
    void command(const std::vector<uint8_t>& message); // with the mutex held
    void push_quarter_frame();                         // with the mutex held
    void raise_if_enabled();
    void report_stripe_position(); // with the mutex held
    MtpConfig config_;
    MidiWire* out_;
    mutable std::mutex mutex_;
    std::deque<uint8_t> input_;
    int announced_cable_ = -1;
    int out_cable_ = 0;
    bool selecting_ = false;
    std::vector<uint8_t> sysex_; // a message being received
    bool passing_sysex_ = false; // a sysex for a cable: passed on as it comes
    std::vector<std::vector<uint8_t>> commands_;
    int irq_ = -1;
    bool enabled_ = false;
    bool striping_ = false;
    int stripe_rate_ = 0;
    TimeCode stripe_at_, stripe_stop_;
    uint64_t stripe_started_ns_ = 0;
    uint64_t stripe_frames_ = 0; // frames written since the start
    uint8_t sync_unit_ = 0;
    bool time_code_sync_ = false;
    TimeCode reader_at_;
    int reader_rate_ = 3;
    int piece_ = 0;
    bool attached_ = false;
};

} // namespace platform

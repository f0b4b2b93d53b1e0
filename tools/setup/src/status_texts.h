// The texts of the status window and the error counters: positions as bar:beat:tick, as clock
// time and as time code, the sync line, and the six error counts. No Qt, so they are checked
// on their own.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace virella::setup {

// "%04d:%02d:%03d" of a song position in ticks at 480 ticks a beat, bars and beats from 1.
std::string tick_position_text(uint32_t ticks, int beats_per_bar);
// "%04d:%02d:%02d:%03d": hours, minutes, seconds and milliseconds.
std::string ms_position_text(uint32_t ms);
// The time code reached after quarter_frames at frame_rate (24, 25, 29 for 30 drop-frame,
// 30) as "%04d:%02d:%02d:%02d". At 29 the frames are numbered as drop-frame time code does:
// frame numbers 0 and 1 are skipped at every minute but each tenth.
std::string frame_position_text(uint32_t quarter_frames, int frame_rate);
// The sync line for a PXM_SYNCSTATUS value at the frame rate in force.
std::string sync_status_text(int value, int frame_rate);
// The sync line while waiting for time code.
std::string syncing_text(int frame_rate);

// Error counters 1..6: a status code 1..64 counts under min(code, 6).
class ErrorCounts {
  public:
    // Whether the code is one of the counted ones.
    bool count(int code);
    void clear() { counts_.fill(0); }
    uint16_t value(int counter) const { return counts_[size_t(counter - 1)]; }

  private:
    std::array<uint16_t, 6> counts_{};
};

inline constexpr const char* error_labels[6] = {"Input Overruns ",    "Output Overruns",
                                                "Tempo Map Overruns", "Unexpected Status Byte",
                                                "MIDI Time Code",     "Other Error Condition"};

} // namespace virella::setup

// Options > Controls (command 602, "CONTROLS"): the pre-playback options, the start and stop
// times with auto rewind, and punch in and out. Times are shown as bar:beat:tick fields whose
// beat and tick limits follow the song's first meter.
#pragma once
#include "dialogs/options_dialog.h"

#include <optional>

namespace virella {

struct TimeRange {
    uint32_t start = 0;
    uint32_t end = 0;
};

class ControlsDialog : public OptionsDialog {
  public:
    struct BbtFields {
        int16_t bar = 1, beat = 1, tick = 0;
    };

    explicit ControlsDialog(Song& song);
    // The marked region, whose start and end become the punch times shown; without one both
    // show the start of the song.
    void set_region(std::optional<TimeRange> region) { region_ = region; }
    void load() override;
    void apply() override;

    int16_t chase = 0, zero = 0, programs = 0, volume = 0, pan = 0;
    int16_t start_enable = 0, stop_enable = 0, auto_rewind = 0;
    BbtFields start, stop;
    int16_t punch_enable = 0;
    BbtFields punch_in, punch_out;

  private:
    void add_time(int16_t bar_id, int16_t beat_id, int16_t tick_id, BbtFields& fields);
    void show_time(BbtFields& fields, uint32_t ticks) const;
    uint32_t ticks_of(const BbtFields& fields) const;

    std::optional<TimeRange> region_;
};

} // namespace virella

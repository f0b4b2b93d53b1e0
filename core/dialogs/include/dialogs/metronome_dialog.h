// Options > Metronome (command 606, "METRONOME"): accent, when the metronome sounds, its sound,
// and the lead-in. The manager's settings are read at opening and sent after OK.
#pragma once
#include "dialogs/manager_settings.h"
#include "dialogs/options_dialog.h"

namespace virella {

class MetronomeDialog : public OptionsDialog {
  public:
    enum : int16_t {
        id_accent = 399,
        id_record = 101,
        id_play = 102,
        id_midi = 570,
        id_speaker = 571,
        id_beats = 103,
        id_beats_up = 120,
        id_beats_down = 121,
        id_leadin_record = 111,
        id_leadin_play = 112,
    };

    MetronomeDialog(Song& song, ManagerSettings& manager);
    void load() override;
    void apply() override;

    int16_t accent = 0;
    int16_t metro_record = 0;
    int16_t metro_play = 0;
    int16_t sound = 0; // radio index: 0 MIDI, 1 PC speaker (the manager's value - 1)
    int16_t leadin_beats = 0;
    int16_t leadin_record = 0;
    int16_t leadin_play = 0;

  private:
    ManagerSettings& manager_;
};

} // namespace virella

// "TAP" (caption "Tap Tempo"): the track of tapped beats and the note value of one tap.
#pragma once
#include "dialogs/meter_dialog.h"

namespace virella {

class TapTempoDialog {
  public:
    enum : int16_t { id_track = 132, id_up = 373, id_down = 374, id_beat_first = 375 };
    TapTempoDialog();

    int run(QWidget* parent, MessagePresenter& presenter); // 1 after OK
    DialogTable& table() { return table_; }
    uint16_t beat_value() const { return unit_of_radio(beat); }

    int16_t track = 1; // 1-based
    int16_t beat = 2;  // radio index: a quarter note

  private:
    DialogTable table_;
};

} // namespace virella

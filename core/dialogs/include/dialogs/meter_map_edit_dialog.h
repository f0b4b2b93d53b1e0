// "METERMAPEDIT" (caption "Meter Map Edit"): a new meter change, its bar (2..999) and meter.
#pragma once
#include "dialogs/meter_dialog.h"

namespace virella {

class MeterMapEditDialog {
  public:
    enum : int16_t { id_bar = 131, id_bar_up = 381, id_bar_down = 382 };
    MeterMapEditDialog(uint16_t bar, uint16_t beats, uint16_t unit);

    int run(QWidget* parent, MessagePresenter& presenter); // 1 after OK
    DialogTable& table() { return table_; }
    uint16_t bar_value() const { return uint16_t(bar); }
    uint16_t beats_value() const { return uint16_t(beats); }
    uint16_t unit_value() const { return unit_of_radio(unit); }

    int16_t bar = 2;
    int16_t beats = 4;
    int16_t unit = 2;

  private:
    DialogTable table_;
};

} // namespace virella

// "METER" (caption "Meter"): beats per bar and the beat unit, for the first meter of the
// meter map. The unit radios 375..380 stand for 1, 2, 4, 8, 16 and 32.
#pragma once
#include "dialogs/dialog_table.h"
#include "dialogs/message_presenter.h"

#include <cstdint>

class QWidget;

namespace virella {

// The beat units in radio order, and a unit's place among them (2, a quarter, when it has none).
inline constexpr uint16_t kBeatUnits[6] = {1, 2, 4, 8, 16, 32};
int16_t unit_radio_index(uint16_t unit);
uint16_t unit_of_radio(int16_t index);

// The entries the meter dialogs share: "&Beats" 132 with its spin buttons, then the six unit
// radios under "Beat &Length".
void add_meter_entries(DialogTable& table, int16_t* beats, int16_t* unit_index, int16_t up,
                       int16_t down);

class MeterDialog {
  public:
    enum : int16_t { id_beats = 132, id_up = 373, id_down = 374, id_unit_first = 375 };
    MeterDialog(uint16_t beats, uint16_t unit);

    int run(QWidget* parent, MessagePresenter& presenter); // 1 after OK
    DialogTable& table() { return table_; }
    uint16_t beats_value() const { return uint16_t(beats); }
    uint16_t unit_value() const { return unit_of_radio(unit); }

    int16_t beats = 4;
    int16_t unit = 2;

  private:
    DialogTable table_;
};

} // namespace virella

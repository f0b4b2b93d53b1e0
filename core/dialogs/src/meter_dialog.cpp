/*
 * Edits one meter as a beat count and a beat unit. The unit is held as a radio button index while
 * the dialog runs and converted at both ends. The entry builder is shared with the meter map's
 * edit dialog.
 */
#include "dialogs/meter_dialog.h"

#include "dialogs/table_dialog.h"

namespace virella {

int16_t unit_radio_index(uint16_t unit) {
    for (int16_t i = 0; i < 6; ++i)
        if (kBeatUnits[i] == unit) return i;
    // An unknown unit falls back to index 2, the button labelled 4, in step with the fallback in
    // unit_of_radio.
    return 2;
}

uint16_t unit_of_radio(int16_t index) {
    return index >= 0 && index < 6 ? kBeatUnits[index] : 4;
}

// The spin pair must directly follow the beats field to stand beside it. The six radio ids run on
// from first, so unit_index is a plain 0 to 5.
void add_meter_entries(DialogTable& table, int16_t* beats, int16_t* unit_index, int16_t up,
                       int16_t down) {
    table.integer(MeterDialog::id_beats, beats, 1, 32, 2, "&Beats:");
    table.spin(up, down);
    static const char* const names[6] = {"&1", "&2", "&4", "&8", "1&6", "&32"};
    const int16_t first = MeterDialog::id_unit_first, last = int16_t(first + 5);
    for (int16_t i = 0; i < 6; ++i)
        table.radio(int16_t(first + i), unit_index, first, last, names[i]);
    table.look().groups.push_back({"Beat &Length", first, last});
    // Starts at 1: the first button opens the row and the other five join it.
    for (int16_t i = 1; i < 6; ++i) table.look().joins.push_back(int16_t(first + i));
}

MeterDialog::MeterDialog(uint16_t b, uint16_t u)
    : beats(int16_t(b)), unit(unit_radio_index(u)), table_("METER", "Meter") {
    add_meter_entries(table_, &beats, &unit, id_up, id_down);
}

int MeterDialog::run(QWidget* parent, MessagePresenter& presenter) {
    return run_table_dialog(table_, presenter, parent);
}

} // namespace virella

/*
 * Describes a track number with spin arrows and six beat buttons as a dialog table, which run()
 * hands to run_table_dialog().
 */
#include "dialogs/tap_tempo_dialog.h"

#include "dialogs/table_dialog.h"

namespace virella {

TapTempoDialog::TapTempoDialog() : table_("TAP", "Tap Tempo") {
    table_.integer(id_track, &track, 1, 64, 2, "&Track:");
    table_.spin(id_up, id_down);
    static const char* const names[6] = {"&1", "&2", "&4", "&8", "1&6", "&32"};
    const int16_t first = id_beat_first, last = int16_t(first + 5);
    // beat holds the button's place in the group, not its label: "&8" stands for 3.
    for (int16_t i = 0; i < 6; ++i) table_.radio(int16_t(first + i), &beat, first, last, names[i]);
    table_.look().groups.push_back({"&Beat", first, last});
    for (int16_t i = 1; i < 6; ++i) table_.look().joins.push_back(int16_t(first + i));
}

int TapTempoDialog::run(QWidget* parent, MessagePresenter& presenter) {
    return run_table_dialog(table_, presenter, parent);
}

} // namespace virella

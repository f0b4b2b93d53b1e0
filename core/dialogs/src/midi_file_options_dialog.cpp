/*
 * Asks how a MIDI file is to be merged and which of its changes to keep. The check boxes are bound
 * to the object's fields.
 */
#include "dialogs/midi_file_options_dialog.h"

#include "dialogs/table_dialog.h"

namespace virella {

MidiFileOptionsDialog::MidiFileOptionsDialog() : table_("MIDI_FILE_OPTIONS", "MIDI File Options") {
    table_.check(id_merge, &merge, "&Merge");
    table_.check(id_keep_tempo, &keep_tempo, "Keep &Tempo Changes");
    table_.check(id_keep_meter, &keep_meter, "Keep Meter &Changes");
    // Replaces the whole button list, so Continue is the only button.
    table_.look().buttons = {{1, "Continue"}};
}

int MidiFileOptionsDialog::run(QWidget* parent, MessagePresenter& presenter) {
    return run_table_dialog(table_, presenter, parent);
}

} // namespace virella

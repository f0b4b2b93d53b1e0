// "MIDI_FILE_OPTIONS", shown before every import of a Standard MIDI File: Merge loads over the
// tracks from the first selected one, the other two keep the file's tempo and meter changes.
// Its one button is "Continue"; the values stay for the next import.
#pragma once
#include "dialogs/dialog_table.h"
#include "dialogs/message_presenter.h"

class QWidget;

namespace virella {

class MidiFileOptionsDialog {
  public:
    enum : int16_t { id_merge = 134, id_keep_tempo = 558, id_keep_meter = 559 };
    MidiFileOptionsDialog();

    // Modal; 1 after Continue, 0 when closed otherwise (the import does not go on).
    int run(QWidget* parent, MessagePresenter& presenter);
    DialogTable& table() { return table_; }

    int16_t merge = 0;
    int16_t keep_tempo = 1;
    int16_t keep_meter = 1;

  private:
    DialogTable table_;
};

} // namespace virella

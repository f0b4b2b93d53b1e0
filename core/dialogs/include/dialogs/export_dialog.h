// "EXPORT", shown before every export to a Standard MIDI File: which tracks, and whether the
// conductor's tempo and meter entries are written. The values stay for the next export.
#pragma once
#include "dialogs/dialog_table.h"
#include "dialogs/message_presenter.h"

class QWidget;

namespace virella {

class ExportDialog {
  public:
    enum : int16_t { id_selected = 101, id_all = 102, id_tempo = 104, id_meter = 105 };
    ExportDialog();

    // Modal; 1 after OK, 0 after Cancel (nothing is to be written).
    int run(QWidget* parent, MessagePresenter& presenter);
    DialogTable& table() { return table_; }
    bool selected_only() const { return which == 0; }

    int16_t which = 1; // radio index: 0 selected tracks only, 1 all tracks
    int16_t tempo = 1;
    int16_t meter = 1;

  private:
    DialogTable table_;
};

} // namespace virella

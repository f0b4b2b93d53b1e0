// An Options dialog that is nothing but a table: its variables live as long as the program
// keeps the object, are reloaded from the song (and the manager) before every run, and are
// applied after OK.
#pragma once
#include "dialogs/dialog_table.h"
#include "dialogs/message_presenter.h"
#include "dialogs/table_dialog.h"

#include "model/song.h"

class QWidget;

namespace virella {

class OptionsDialog {
  public:
    OptionsDialog(Song& song, std::string template_name, std::string title);
    virtual ~OptionsDialog() = default;
    OptionsDialog(const OptionsDialog&) = delete;
    OptionsDialog& operator=(const OptionsDialog&) = delete;

    // Modal: loads, runs, applies on a nonzero result, and returns the result.
    int run(QWidget* parent, MessagePresenter& presenter);
    // Without a modal loop: loads and shows the dialog, which applies on a nonzero result and
    // deletes itself when closed. This object must outlive it.
    TableDialog* open(QWidget* parent, MessagePresenter& presenter);

    DialogTable& table() { return table_; }
    // The model's values into the variables, and the variables back into the model. apply()
    // marks the song changed when its settings changed.
    virtual void load() = 0;
    virtual void apply() = 0;

  protected:
    // Sets the song's changed flag when songinfo differs from `before`.
    void mark_if_changed(const SongInfo& before);

    Song& song_;
    DialogTable table_;
};

} // namespace virella

// The frame's side of the track sheet and the Track menu: the sheet's host on the document,
// the engine and the manager, the bank-select methods and instrument database read at
// start-up, the note names of the song's key, and the Key Signature command.
#pragma once
#include "instrument_dialog.h"
#include "instruments/bank_methods.h"
#include "instruments/instrument_db.h"
#include "notes/note_names.h"
#include "sheet_host.h"
#include "track_commands.h"

#include <memory>

namespace virella {

class Frame;
class TrackSheetView;

class FrameTracks : public SheetHost, public InstrumentHost {
  public:
    explicit FrameTracks(Frame& frame);
    ~FrameTracks() override;

    // Reads "banksel.mac" and the database: the user's copies in the configuration directory,
    // else the installed ones. A database that exists but cannot be read is reported and
    // start-up goes on with an empty one.
    void load_start_up_files();
    TrackSheetView* make_sheet();
    TrackSheetView* sheet() const { return sheet_; }
    TrackCommands& commands() { return commands_; }
    const BankMethods& methods() const { return methods_; }
    // The names in the song's key: rebuilt when a loaded song brought another key.
    const NoteNames& note_names();
    // Tests answer the dialogs themselves.
    void set_dialogs(TrackDialogs* dialogs) { override_ = dialogs; }
    void key_signature();
    void set_key(int key);

    SongDocument& document() override;
    MessagePresenter& presenter() override;
    TrackDialogs& dialogs() override;
    bool playing() override;
    int output_ports() override;
    std::vector<std::string> output_names() override;
    void send(int track, StepSend what) override;
    void route_input() override;
    void follow(int track) override;
    void command(uint16_t id) override;
    bool command_enabled(uint16_t id) override;
    void help(int context) override;
    bool transport_key(QKeyEvent& event) override;
    void instrument_dialog(QWidget* owner) override;
    void beep() override;

    InstrumentDb& database() override { return database_; }
    std::vector<std::string> method_names() override { return methods_.names(); }
    int default_method() override;
    void audition(const TrkInfo& as_track) override;
    QStringList database_files() override;
    std::string read_path(const std::string& name) override { return places_.read_path(name); }
    std::string write_path(const std::string& name) override { return places_.write_path(name); }
    void file_error(const std::string& text) override;
    void tracks_changed() override { route_input(); }

  private:
    Frame& frame_;
    std::unique_ptr<TrackDialogs> qt_dialogs_;
    TrackDialogs* override_ = nullptr;
    TrackCommands commands_;
    TrackSheetView* sheet_ = nullptr;
    BankMethods methods_;
    InstrumentDb database_;
    InstrumentPlaces places_;
    NoteNames names_;
};

} // namespace virella

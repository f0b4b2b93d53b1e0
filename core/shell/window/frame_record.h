// The frame's recording, undo, setup-file, user-settings and autosave commands: the take
// started from the record key and finished on the clock-stopped notice, Undo and Redo,
// Save Setup, Read Setup and User Setup, the one-minute autosave and the offer of a backup
// that a crash left behind.
#pragma once
#include "document/user_settings.h"
#include "engine/record.h"
#include "files/setup_file.h"
#include "frame/menu_state.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>

namespace virella {

class Frame;

class FrameRecord : public QObject, public RecordHost {
  public:
    explicit FrameRecord(Frame& frame);
    ~FrameRecord() override;

    // The frame's handlers for 108, 109, 200, 206 and 611.
    void install(std::map<uint16_t, std::function<void()>>& handlers);
    void fill_facts(MenuFacts& facts) const;

    // Recording.
    void start_take();  // the record key
    void finish_take(); // the clock stopped
    void tempo_changed(uint16_t tempo);
    void set_paused(bool paused) { paused_ = paused; }
    Recorder& recorder() { return recorder_; }

    // RecordHost
    bool ask_save_recording() override;
    void show_message(RecordMsg msg) override;
    void redraw_after_take() override;
    void snapshot(const char* label, const std::vector<int>& tracks) override;

    // Start-up: the user settings and the setup file read, a crash's backup offered.
    void at_start();
    // The user settings read; the first song's tracks are made after this.
    void load_user_settings();
    // Exit: the setup file and the layout written when the settings ask; the backup removed.
    void at_exit();
    // One minute of the frame's autosave timer (tests call it directly).
    void autosave_minute();
    // The song was saved or replaced: an older backup means nothing now.
    void song_saved();

    const UserSettings& user() const { return user_; }
    // The settings as a test or the User Setup dialog leaves them (not written).
    void set_user(const UserSettings& settings) { user_ = settings; }
    // The names the User Setup dialog lists (the instrument database's methods).
    QStringList bank_method_names;
    const SetupData& setup() const { return setup_; }
    QString setup_path() const;
    QString backup_path() const;

    // The commands.
    void undo();
    void redo();
    void save_setup();
    void read_setup();
    void user_setup();
    bool write_setup(const QString& path, bool quiet);
    bool read_setup_from(const QString& path);

  private:
    void use_equipment();
    QString choose_setup_file(bool save, int caption);
    QString setup_dir_; // the setup dialogs' own remembered directory
    bool autosave_now();
    void offer_backup();

    Frame& frame_;
    Recorder recorder_;
    UserSettings user_;
    SetupData setup_;
    AutosaveClock clock_;
    QTimer minute_timer_;
    QTimer retry_timer_;
    bool paused_ = false;
    bool backup_written_ = false;
};

} // namespace virella

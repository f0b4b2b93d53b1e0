// The five user settings of section "USER" in "REVIVE.INI", and the note of an autosaved
// backup that a crash left behind.
#pragma once
#include <string>

namespace virella {

inline constexpr const char* kUserFile = "REVIVE.INI";

struct UserSettings {
    int save_layout = 0;   // SAVELAYOUT: write the layout at exit
    int save_settings = 0; // SAVESETTINGS: write the setup file at exit
    int interval = 5;      // INTERVAL: autosave every so many minutes
    int autosave = 0;      // AUTOSAVE
    int equipment = 0;     // EQUIPMENT: default bank-select method
};

// A missing key gives its default.
UserSettings read_user_settings(const char* file = kUserFile);
// All five keys; false when the file cannot be written.
bool write_user_settings(const UserSettings& settings, const char* file = kUserFile);

// The autosave counter of the one-minute timer: true when this minute writes the song.
class AutosaveClock {
  public:
    bool minute(const UserSettings& settings);
    int minutes() const { return minutes_; }

  private:
    int minutes_ = 0;
};

// Where the autosave of a song goes: beside it under its own name ("song.sng" gives
// "song-autosave.sng"), never the song's file; an untitled song goes to "backup.sng" in the
// current directory.
std::string autosave_path(const std::string& song_file);

// The backup a running program keeps is noted in the user file until the program ends
// normally; a note found at start-up means the program did not, and the backup is offered.
struct BackupNote {
    std::string backup; // empty: none
    std::string song;   // the song's own file name, empty when untitled
};
void note_backup(const BackupNote& note, const char* file = kUserFile);
BackupNote noted_backup(const char* file = kUserFile);
void clear_backup_note(const char* file = kUserFile);

} // namespace virella

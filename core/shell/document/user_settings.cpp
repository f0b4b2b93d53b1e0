/*
 * Reads and writes the user's settings and the backup note in a profile file, and decides when and
 * where an autosave goes. Settings pass through one key table in both directions, so a new one
 * needs a field and a row there. AutosaveClock counts minutes between saves, and the note
 * functions keep the backup's path and the song's name in a section of their own.
 */
#include "user_settings.h"

#include <platform/profile.h>

#include <string>

namespace virella {

namespace {

constexpr const char* kSection = "USER";
constexpr const char* kBackupSection = "AUTOSAVE";

struct Key {
    const char* name;
    int UserSettings::*field;
};
constexpr Key kKeys[] = {
    {"SAVELAYOUT", &UserSettings::save_layout}, {"SAVESETTINGS", &UserSettings::save_settings},
    {"INTERVAL", &UserSettings::interval},      {"AUTOSAVE", &UserSettings::autosave},
    {"EQUIPMENT", &UserSettings::equipment},
};

std::string read_text(const char* section, const char* key, const char* file) {
    char buf[4096] = {};
    platform::get_profile_string(section, key, "", buf, int(sizeof buf), file);
    return buf;
}

} // namespace

UserSettings read_user_settings(const char* file) {
    UserSettings s;
    // The field's initial value is passed as the default, so a missing INTERVAL stays 5.
    for (const Key& k : kKeys)
        s.*k.field = platform::get_profile_int(kSection, k.name, s.*k.field, file);
    return s;
}

bool write_user_settings(const UserSettings& s, const char* file) {
    bool ok = true;
    // A failed write does not end the loop; the remaining keys are still tried and the result
    // stays false.
    for (const Key& k : kKeys)
        ok &= platform::write_profile_string(kSection, k.name, std::to_string(s.*k.field).c_str(),
                                             file);
    return ok;
}

bool AutosaveClock::minute(const UserSettings& s) {
    if (!s.autosave) return false;
    ++minutes_;
    // With an interval of 5, four calls return false and the fifth returns true and restarts the
    // count. An interval of 0 or less returns true on every call. While autosave is off the count
    // is held, not reset.
    if (minutes_ < s.interval) return false;
    minutes_ = 0;
    return true;
}

std::string autosave_path(const std::string& song) {
    if (song.empty()) return "backup.sng";
    const size_t slash = song.find_last_of('/');
    const size_t dot = song.find_last_of('.');
    // A dot counts as an extension only after the last slash: "a.b/song" becomes
    // "a.b/song-autosave.sng", and "take.1.sng" becomes "take.1-autosave.sng".
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_ext ? song.substr(0, dot) : song) + "-autosave.sng";
}

void note_backup(const BackupNote& note, const char* file) {
    platform::write_profile_string(kBackupSection, "BACKUP", note.backup.c_str(), file);
    platform::write_profile_string(kBackupSection, "SONG", note.song.c_str(), file);
}

BackupNote noted_backup(const char* file) {
    return BackupNote{read_text(kBackupSection, "BACKUP", file),
                      read_text(kBackupSection, "SONG", file)};
}

void clear_backup_note(const char* file) {
    // A null key removes the whole section, so both entries go in one call and noted_backup then
    // returns empty strings.
    platform::write_profile_string(kBackupSection, nullptr, nullptr, file);
}

} // namespace virella

// The setup file "virella.cfg": the default song settings New uses, the remembered directories
// of the song, layout and mute-map dialogs, and the instrument database's name.
#pragma once
#include "model/song.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace virella {

inline constexpr uint16_t kSetupVersion = 100;
inline constexpr size_t kSetupDirSize = 96;

#pragma pack(push, 1)
struct SetupFileLayout {
    uint16_t version;
    SongInfo defaults;
    char song_dir[kSetupDirSize];
    char layout_dir[kSetupDirSize];
    char mutemap_dir[kSetupDirSize];
    char instrument_db[kDbNameSize];
};
#pragma pack(pop)
static_assert(sizeof(SetupFileLayout) == 467);
static_assert(offsetof(SetupFileLayout, defaults) == 2);
static_assert(offsetof(SetupFileLayout, song_dir) == 166);
static_assert(offsetof(SetupFileLayout, layout_dir) == 262);
static_assert(offsetof(SetupFileLayout, mutemap_dir) == 358);
static_assert(offsetof(SetupFileLayout, instrument_db) == 454);

struct SetupData {
    SongInfo defaults;
    std::string song_dir, layout_dir, mutemap_dir; // each up to 95 characters
    std::string instrument_db;                     // up to 12 characters
};

enum class SetupStatus {
    ok,
    missing,       // the file does not exist: no message
    wrong_version, // message 12; nothing changes
    bad_values,    // a resolution or meter of 0: refused, nothing changes
    short_file,    // fails silently
    error,         // the file error box with error
};

struct SetupRead {
    SetupStatus status = SetupStatus::error;
    int error = 0;
    SetupData data;
};

// The 467 bytes of the file.
std::vector<uint8_t> setup_file_bytes(const SetupData& data);
// 0, or the errno of the failure (ENOSPC for a short write).
int write_setup_file(const std::string& path, const SetupData& data);
SetupRead read_setup_file(const std::string& path);
SetupRead parse_setup_file(const std::vector<uint8_t>& bytes);

// What a save writes: the current settings become the defaults first.
SetupData setup_from_song(Song& song, const SetupData& dirs);
// A read's data into the song: the defaults, the database name New resets to, and the
// defaults copied into the song's settings.
void apply_setup(Song& song, const SetupData& data);

inline constexpr std::string_view kSetupWrongVersion =
    "Setup file is wrong version. Save new Setup.";
inline constexpr uint16_t kSetupWrongVersionId = 12;

} // namespace virella

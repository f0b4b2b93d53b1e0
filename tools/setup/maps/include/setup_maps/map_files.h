// The setup program's copies of the eight key maps and eight program maps with their names, and
// their files "MIDIPLX.KMD" and "MIDIPLX.PMD" in the configuration directory, where the manager
// reads them too. No Qt.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace virella::setup {

constexpr int map_count = 8;
constexpr int map_entries = 128;
constexpr uint8_t map_keep = 255; // a key's channel or port: the message's own

// Longest names the files hold (their fields less the NUL).
constexpr size_t map_name_length = 21;
constexpr size_t key_name_length = 12;
constexpr size_t program_name_length = 14;

struct MapKey {
    std::string name;
    uint8_t note = 0;
    uint8_t channel = map_keep;
    uint8_t port = map_keep;
};

struct KeyMap {
    std::string name;
    std::array<MapKey, map_entries> keys;
};

struct MapProgram {
    std::string name;
    uint8_t program = 0;
};

struct ProgramMap {
    std::string name;
    std::array<MapProgram, map_entries> programs;
};

using KeyMaps = std::array<KeyMap, map_count>;
using ProgramMaps = std::array<ProgramMap, map_count>;

struct MapSet {
    KeyMaps key_maps = default_key_maps();
    ProgramMaps program_maps = default_program_maps();

    static KeyMaps default_key_maps();
    static ProgramMaps default_program_maps();
};

// Where the two files are: in the configuration directory (VIRELLA_HOME), matched without
// regard to case as the manager matches them.
std::string key_map_file_path();
std::string program_map_file_path();

// Reads a file into maps as the manager reads it: false when it is missing (maps then become
// the defaults) or cut short (maps and entries read so far are changed, the rest kept). Values
// the manager would not use are read as it uses them: a note above 127 as the key itself, a
// channel above 15 or a port above 15 as the message's own.
bool read_key_map_file(const std::string& path, KeyMaps& maps);
bool read_program_map_file(const std::string& path, ProgramMaps& maps);

// Writes all eight maps, 16562 bytes, replacing the file whole; names longer than their field
// are cut. False with a message when the file cannot be written.
bool write_key_map_file(const std::string& path, const KeyMaps& maps, std::string& message);
bool write_program_map_file(const std::string& path, const ProgramMaps& maps, std::string& message);

// Both files from the configuration directory, missing ones giving the defaults.
MapSet read_map_set();
// Both files into the configuration directory.
bool write_map_set(const MapSet& maps, std::string& message);

// Keeps the key-map file at path, names and all, as the configuration's "MIDIPLX.KMD" (where
// the setup program's editor and the manager's next start find it) and hands every key of its
// maps to the running manager, when one runs. A file that is missing or not 16562 bytes long
// changes nothing and gives false. message says what was done, or why not.
bool load_keymap_file(const std::string& path, std::string& message);

} // namespace virella::setup

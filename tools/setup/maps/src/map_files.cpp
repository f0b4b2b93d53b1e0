// Reading and writing the key-map and program-map files in their byte layout.
#include "setup_maps/map_files.h"

#include "layouts/map_file.h"
#include "platform/atomic_file.h"
#include "platform/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace virella::setup {

// Converts between the maps in memory, with std::string names, and the fixed byte layout of the
// two files. Reading goes field by field, so a file cut short still delivers what came before the
// cut, and values out of range are replaced on the way in. Writing builds the whole image in
// memory and hands it over in one piece for replacement. These checks tie the counts and name
// lengths of the public header to the layout, since the loops and the dialogs' length limits rely
// on both agreeing.
static_assert(map_count == MAP_FILE_MAPS && map_entries == MAP_FILE_ENTRIES);
static_assert(map_name_length + 1 == sizeof(KeyMapFileMap::name));
static_assert(key_name_length + 1 == sizeof(KeyMapFileKey::name));
static_assert(program_name_length + 1 == sizeof(ProgMapFileProgram::name));

namespace {

// A name field's text: up to its NUL, or the whole field when it has none.
template <size_t N> std::string field_text(const char (&field)[N]) {
    // strnlen stops at the end of the field, so a name that fills it without a NUL is not read
    // past its end.
    return std::string(field, strnlen(field, N));
}

// The text cut to fit the field with its NUL; the rest of the field zero.
template <size_t N> void set_field(char (&field)[N], const std::string& text) {
    // Clearing first supplies the NUL, because at most N - 1 bytes are copied: a 30-character map
    // name keeps its first 21.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// unique_ptr does not call its deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool read_exact(std::FILE* f, void* buffer, size_t n) {
    // With an item size of 1 fread counts bytes, so a partly read field fails like a missing one.
    return std::fread(buffer, 1, n, f) == n;
}

MapKey key_from_file(int key, const KeyMapFileKey& e) {
    MapKey k;
    k.name = field_text(e.name);
    // On key 60 a stored note of 200 becomes 60, so the key plays itself.
    k.note = e.note <= 127 ? e.note : uint8_t(key);
    // 9 stays 9, the tenth channel; 16 and above become map_keep.
    k.channel = e.channel <= 15 ? e.channel : map_keep;
    k.port = e.port <= 15 ? e.port : map_keep;
    return k;
}

// The message is touched only on failure; the error number is passed to strerror as an errno
// value.
bool write_file(const std::string& path, const void* data, size_t size, std::string& message) {
    const int error = platform::replace_file_atomically(path, data, size);
    if (error == 0) return true;
    message = "Problem Writing " + path + ": " + std::strerror(error);
    return false;
}

} // namespace

KeyMaps MapSet::default_key_maps() {
    KeyMaps maps;
    for (KeyMap& m : maps) {
        m.name = "General MIDI Def   ";
        // Each key maps to itself; channel and port keep their initial map_keep.
        for (int k = 0; k < map_entries; ++k) m.keys[k] = MapKey{"Undefined ", uint8_t(k)};
    }
    return maps;
}

ProgramMaps MapSet::default_program_maps() {
    ProgramMaps maps;
    for (ProgramMap& m : maps) {
        m.name = "Default Program Map ";
        // Names count from 1 and values from 0: entry 0 is "Program 1 " and sends 0.
        for (int p = 0; p < map_entries; ++p)
            m.programs[p] = MapProgram{"Program " + std::to_string(p + 1) + " ", uint8_t(p)};
    }
    return maps;
}

std::string key_map_file_path() {
    return platform::profile_path("MIDIPLX.KMD");
}

std::string program_map_file_path() {
    return platform::profile_path("MIDIPLX.PMD");
}

bool read_key_map_file(const std::string& path, KeyMaps& maps) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        // Only a file that cannot be opened resets the maps; the later failures return with the
        // rest as the caller passed it.
        maps = MapSet::default_key_maps();
        return false;
    }
    KeyMapFile file;
    // The header is read to get past it, and its content is not checked.
    if (!read_exact(f.get(), file.header, sizeof file.header)) return false;
    for (int m = 0; m < map_count; ++m) {
        KeyMapFileMap& map = file.maps[m];
        if (!read_exact(f.get(), map.name, sizeof map.name)) return false;
        maps[m].name = field_text(map.name);
        for (int k = 0; k < map_entries; ++k) {
            if (!read_exact(f.get(), &map.keys[k], sizeof map.keys[k])) return false;
            // Stored right after each entry is read: a file ending inside key 5 of the first map
            // has changed that map's name and keys 0 to 4.
            maps[m].keys[k] = key_from_file(k, map.keys[k]);
        }
    }
    return true;
}

bool read_program_map_file(const std::string& path, ProgramMaps& maps) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        maps = MapSet::default_program_maps();
        return false;
    }
    ProgMapFile file;
    if (!read_exact(f.get(), file.header, sizeof file.header)) return false;
    for (int m = 0; m < map_count; ++m) {
        ProgMapFileMap& map = file.maps[m];
        if (!read_exact(f.get(), map.name, sizeof map.name)) return false;
        maps[m].name = field_text(map.name);
        for (int p = 0; p < map_entries; ++p) {
            ProgMapFileProgram& e = map.programs[p];
            if (!read_exact(f.get(), &e, sizeof e)) return false;
            // As with notes, a program above 127 stands for the entry's own number: 200 at entry
            // 10 is read as 10.
            maps[m].programs[p] =
                MapProgram{field_text(e.name), e.program <= 127 ? e.program : uint8_t(p)};
        }
    }
    return true;
}

bool write_key_map_file(const std::string& path, const KeyMaps& maps, std::string& message) {
    auto file = std::make_unique<KeyMapFile>();
    // Zeroes the header and anything else the loops below do not set, so the same maps give the
    // same bytes.
    std::memset(file.get(), 0, sizeof *file);
    for (int m = 0; m < map_count; ++m) {
        set_field(file->maps[m].name, maps[m].name);
        for (int k = 0; k < map_entries; ++k) {
            const MapKey& from = maps[m].keys[k];
            KeyMapFileKey& to = file->maps[m].keys[k];
            set_field(to.name, from.name);
            to.note = from.note;
            to.channel = from.channel;
            to.port = from.port;
        }
    }
    return write_file(path, file.get(), sizeof *file, message);
}

bool write_program_map_file(const std::string& path, const ProgramMaps& maps,
                            std::string& message) {
    auto file = std::make_unique<ProgMapFile>();
    // The header goes out as zeros here too.
    std::memset(file.get(), 0, sizeof *file);
    for (int m = 0; m < map_count; ++m) {
        set_field(file->maps[m].name, maps[m].name);
        for (int p = 0; p < map_entries; ++p) {
            set_field(file->maps[m].programs[p].name, maps[m].programs[p].name);
            file->maps[m].programs[p].program = maps[m].programs[p].program;
        }
    }
    return write_file(path, file.get(), sizeof *file, message);
}

MapSet read_map_set() {
    // The set starts with the defaults, so the results below can be ignored: a missing file gives
    // defaults, and a short one keeps them for the entries it lacks.
    MapSet set;
    read_key_map_file(key_map_file_path(), set.key_maps);
    read_program_map_file(program_map_file_path(), set.program_maps);
    return set;
}

bool write_map_set(const MapSet& maps, std::string& message) {
    // The program maps are not written when the key maps fail, so message tells of the first
    // failure. When only the second fails, the key-map file has already been replaced.
    return write_key_map_file(key_map_file_path(), maps.key_maps, message) &&
           write_program_map_file(program_map_file_path(), maps.program_maps, message);
}

} // namespace virella::setup

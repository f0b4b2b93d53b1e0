// Key maps and program maps: their defaults and their files "MIDIPLX.KMD" and "MIDIPLX.PMD".
#include "state.h"

#include "layouts/map_file.h"
#include "platform/profile.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace midiplx {

namespace {

// The map files live beside the tools that write them, in the configuration directory; a file
// of that name in whatever directory the service was started from is not the user's.
std::FILE* open_map_file(const char* name) {
    return std::fopen(platform::profile_path(name).c_str(), "rb");
}

bool read_exact(std::FILE* f, void* buffer, size_t n) {
    return std::fread(buffer, 1, n, f) == n;
}

} // namespace

// Entries are checked where they come in, so that output never sends a value as a status byte
// or indexes a table with it: a note or program above 127 leaves the key or program as it is, a
// channel above 15 or a port past the tables keeps the message's own.
KeyMapEntry checked_key_entry(int key, const uint8_t* v) {
    KeyMapEntry e{v[0], v[1], v[2]};
    if (e.note > 127) e.note = uint8_t(key);
    if (e.channel > 15) e.channel = MIDIPLX_MAP_NONE;
    if (e.port >= MIDIPLX_MAX_PORTS) e.port = MIDIPLX_MAP_NONE;
    return e;
}

uint8_t checked_program(int program, int value) {
    return value >= 0 && value <= 127 ? uint8_t(value) : uint8_t(program);
}

void ManagerState::clear_assignments() {
    std::memset(key_assign, MIDIPLX_MAP_NONE, sizeof key_assign);
    std::memset(prog_assign, MIDIPLX_MAP_NONE, sizeof prog_assign);
}

void ManagerState::default_key_maps() {
    for (auto& map : key_maps)
        for (int k = 0; k < 128; ++k) map[k] = KeyMapEntry{uint8_t(k), 255, 255};
}

void ManagerState::default_prog_maps() {
    for (auto& map : prog_maps)
        for (int p = 0; p < 128; ++p) map[p] = uint8_t(p);
}

namespace {

static_assert(sizeof(KeyMapFile) == KEYMAP_FILE_SIZE && sizeof(ProgMapFile) == PROGMAP_FILE_SIZE);
static_assert(sizeof(KeyMapFileMap) == MAPFILE_MAP_SIZE);

// The entries of a map, keys or programs.
KeyMapFileKey* entries(KeyMapFileMap& map) {
    return map.keys;
}
ProgMapFileProgram* entries(ProgMapFileMap& map) {
    return map.programs;
}

// Reads a map file of File's layout: the header, then for each map its name and its entries,
// handing each entry whole to store. Entries read before a short read keep their new values.
// True when the whole file was read.
template <typename File, typename Store> bool read_map_file(std::FILE* f, Store store) {
    using Map = std::remove_reference_t<decltype(File{}.maps[0])>;
    File file;
    bool ok = read_exact(f, file.header, sizeof file.header);
    for (int m = 0; ok && m < MAP_FILE_MAPS; ++m) {
        Map& map = file.maps[m];
        ok = read_exact(f, map.name, sizeof map.name);
        for (int k = 0; ok && k < MAP_FILE_ENTRIES; ++k) {
            auto& entry = entries(map)[k];
            ok = read_exact(f, &entry, sizeof entry);
            if (ok) store(m, k, entry);
        }
    }
    std::fclose(f);
    return ok;
}

} // namespace

int16_t ManagerState::load_key_map_file() {
    std::FILE* f = open_map_file("MIDIPLX.KMD");
    if (!f) {
        default_key_maps();
        return 0;
    }
    return read_map_file<KeyMapFile>(f, [&](int m, int k, const KeyMapFileKey& e) {
        const uint8_t v[3] = {e.note, e.channel, e.port};
        key_maps[m][k] = checked_key_entry(k, v);
    });
}

int16_t ManagerState::load_prog_map_file() {
    std::FILE* f = open_map_file("MIDIPLX.PMD");
    if (!f) {
        default_prog_maps();
        return 0;
    }
    return read_map_file<ProgMapFile>(f, [&](int m, int p, const ProgMapFileProgram& e) {
        prog_maps[m][p] = checked_program(p, e.program);
    });
}

} // namespace midiplx

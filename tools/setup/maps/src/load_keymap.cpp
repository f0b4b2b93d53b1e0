// Loading a key-map file into the configuration and the running manager, for scripted set-ups.
#include "setup_maps/map_files.h"

#include "midiplx/midiplx.h"
#include "platform/atomic_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace virella::setup {

namespace {

namespace fs = std::filesystem;

// Takes a key-map file from anywhere, keeps it as the configured one and sends its entries to a
// manager that is running. The checks on the source come first, so a refused file leaves both
// untouched; then the configured file is replaced, and only after that is the manager asked for.
// Comparing paths by the file they lead to avoids rewriting the target with itself, and an error,
// such as a target that does not exist yet, counts as different.
bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// Whether a manager answers; a call that does not start one leaves its reason when none does.
bool manager_running() {
    // Called only for its effect on the error text, which is read next; an empty text means a
    // manager answered.
    INFOMIDI(MS_VERSION);
    return *MIDIMANAGERERROR() == 0;
}

} // namespace

bool load_keymap_file(const std::string& path, std::string& message) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        message = "Cannot open \"" + path + "\"";
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    KeyMaps maps = MapSet::default_key_maps();
    // The size is tested first, so a file that is too long is refused too, which read_key_map_file
    // alone would not notice.
    if (bytes.size() != 16562 || !read_key_map_file(path, maps)) {
        message = "\"" + path + "\" is not a key-map file: " + std::to_string(bytes.size()) +
                  " bytes, 16562 expected";
        return false;
    }
    const std::string target = key_map_file_path();
    if (!same_file(path, target)) {
        // The bytes are copied as they were read, while the manager gets the values
        // read_key_map_file made of them: a note of 200 on key 60 stays 200 in the file but is
        // sent as 60.
        if (int error = platform::replace_file_atomically(target, bytes.data(), bytes.size())) {
            message = "Problem Writing " + target + ": " + std::strerror(error);
            return false;
        }
    }
    message = "Key maps of \"" + path + "\" kept as " + target;
    if (!manager_running()) {
        message += "; no manager is running, it takes them when it starts";
        return true;
    }
    for (int m = 0; m < map_count; ++m)
        for (int k = 0; k < map_entries; ++k) {
            const MapKey& key = maps[m].keys[k];
            const uint8_t entry[3] = {key.note, key.channel, key.port};
            SETKEYMAPDATA(int16_t(m), int16_t(k), entry);
        }
    // Asked again after the 1024 calls, whose results are not looked at. On failure the file has
    // already been replaced and stays so.
    if (!manager_running()) {
        message += "; the manager went away while it took them: " + std::string(MIDIMANAGERERROR());
        return false;
    }
    message += "; the running manager has all 8 maps";
    return true;
}

} // namespace virella::setup

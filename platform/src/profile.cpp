/*
 * Reads and writes settings in INI files, with nothing cached: a lookup finds the file, reads it
 * whole and parses it anew. A bare file name is matched without regard to case in one per-user
 * directory, created on demand, while a name holding a slash is used as given. A write parses the
 * current text, changes one key or section and replaces the whole file. One mutex keeps writers in
 * this process apart; readers do not take it.
 */
#include "platform/profile.h"
#include "platform/atomic_file.h"

#include "ini_text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace platform {
namespace {

using detail::IniText;

std::mutex& write_mutex() {
    static std::mutex m;
    return m;
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Tries each prefix in turn: "/a/b" makes "/a", then "/a/b". Results are ignored because mkdir
// also fails for a directory that already exists; a real failure shows up only when a file is
// opened there.
void make_directories(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Windows file names ignore case: "MPlxDemo.INI" written by one tool is the same file as
// "MPLXDEMO.INI" read by another. An exact match wins; otherwise the directory is searched.
std::string match_case(const std::string& dir, const std::string& name) {
    const std::string exact = dir + "/" + name;
    if (exists(exact)) return exact;
    DIR* d = ::opendir(dir.c_str());
    // With no match the requested spelling is returned, so a write creates the file under that
    // name.
    if (!d) return exact;
    std::string found = exact;
    while (dirent* e = ::readdir(d)) {
        if (detail::equal_nocase(e->d_name, name)) {
            found = dir + "/" + e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// On failure content is left untouched, so callers that ignore the result treat an unreadable file
// as an empty one.
bool read_file(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    content = s.str();
    return true;
}

IniText load(const char* file) {
    std::string content;
    read_file(profile_path(file), content);
    return IniText(content);
}

// Cuts to fit and returns the length without the NUL: "hello" into size 4 stores "hel" and returns
// 3.
int copy_string(const std::string& s, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    const int n = int(std::min<size_t>(s.size(), size_t(size - 1)));
    std::memcpy(buffer, s.data(), size_t(n));
    buffer[n] = 0;
    return n;
}

// Names each NUL-terminated, one more NUL at the end; cut at size - 2 when too long.
int copy_list(const std::vector<std::string>& names, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // One byte cannot hold both NULs, and size - 2 would turn into a huge length below.
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    std::string joined;
    for (const std::string& n : names) joined.append(n).push_back('\0');
    // "ab" and "c" join to 5 bytes and need size 6, returning 5. At size 5 the first 3 bytes are
    // kept, two NULs follow and 3 is returned.
    if (joined.size() + 1 <= size_t(size)) {
        std::memcpy(buffer, joined.data(), joined.size());
        buffer[joined.size()] = 0;
        return int(joined.size());
    }
    std::memcpy(buffer, joined.data(), size_t(size - 2));
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}

bool has_any(std::string_view s, const char* chars) {
    return s.find_first_of(chars) != std::string_view::npos;
}

// A name or value that would change the file's structure when written (a line break, a key
// holding '=', a section holding ']') is refused instead of injected into the file.
bool writable(const char* section, const char* key, const char* value) {
    if (!section || !*section || has_any(section, "\r\n]")) return false;
    // A null key passes, as it asks for the section's removal; an empty one is refused.
    if (key && (!*key || has_any(key, "\r\n=") || key[0] == '[' || key[0] == ';')) return false;
    if (value && has_any(value, "\r\n")) return false;
    return true;
}

bool replace_file(const std::string& path, const std::string& content) {
    return replace_file_atomically(path, content.data(), content.size()) == 0;
}

} // namespace

std::string windows_directory() {
    std::string dir = env("VIRELLA_HOME");
    if (dir.empty()) {
        const std::string xdg = env("XDG_CONFIG_HOME");
        dir = !xdg.empty() ? xdg + "/virella" : env("HOME") + "/.config/virella";
    }
    make_directories(dir);
    return dir;
}

std::string system_directory() {
    const std::string dir = windows_directory() + "/system";
    make_directories(dir);
    return dir;
}

std::string profile_path(const char* file) {
    const std::string name = (file && *file) ? file : "WIN.INI";
    if (name.find('/') != std::string::npos) return name;
    return match_case(windows_directory(), name);
}

int get_profile_string(const char* section, const char* key, const char* def, char* buffer,
                       int size, const char* file) {
    const std::string fallback = def ? def : "";
    const IniText ini = load(file);
    if (!section) return copy_list(ini.section_names(), buffer, size);
    if (!key) {
        auto keys = ini.key_names(section);
        // A missing section and one without keys both fall through to the default.
        if (keys && !keys->empty()) return copy_list(*keys, buffer, size);
        // The default counts as a string: "NONE" gives 4, as a check for it expects.
        const int n = copy_list({fallback}, buffer, size);
        return std::min(n, int(fallback.size()));
    }
    return copy_string(ini.value(section, key).value_or(fallback), buffer, size);
}

int get_profile_int(const char* section, const char* key, int def, const char* file) {
    if (!section || !key) return def;
    const auto value = load(file).value(section, key);
    if (!value) return def;
    const char* p = value->c_str();
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return def;
    long long n = 0;
    // Clamping at every digit keeps n from overflowing however long the number is. Parsing stops
    // at the first non-digit, so "12abc" gives 12.
    for (; *p >= '0' && *p <= '9'; ++p) n = std::min<long long>(n * 10 + (*p - '0'), INT_MAX);
    return int(negative ? -n : n);
}

bool write_profile_string(const char* section, const char* key, const char* value,
                          const char* file) {
    if (!writable(section, key, value)) return false;
    // Held from the path lookup to the replacement: two writers starting from the same old text
    // would otherwise lose one change.
    std::lock_guard lock(write_mutex());
    const std::string path = profile_path(file);
    std::string content;
    read_file(path, content);
    IniText ini(content);
    bool changed = true;
    // A null key removes the section whatever value holds; a null value removes just the key.
    if (!key)
        changed = ini.remove_section(section);
    else if (!value)
        changed = ini.remove_key(section, key);
    else
        ini.set(section, key, value);
    if (!changed) return true; // nothing to remove: the file already says so
    return replace_file(path, ini.str());
}

} // namespace platform

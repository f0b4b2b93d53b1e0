/*
 * Checks the directory and file names a script gives, maps them to real paths, and answers
 * questions about the file system. safe_dir_path and resolve_path read the same notation, with
 * '$', '#' and a leading '.' standing for whole directories, so a change to one needs the matching
 * change in the other. Paths typed by the user go through qualify instead, which makes them
 * absolute.
 */
#include "paths.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace installer {

namespace {

// Splits at both kinds of slash and drops empty levels, so "a\b//c" gives a, b and c. The slash
// appended to the path flushes the last level.
std::vector<std::string> levels(const std::string& path) {
    std::vector<std::string> out;
    std::string level;
    for (char c : path + "/") {
        if (c == '/' || c == '\\') {
            if (!level.empty()) out.push_back(level);
            level.clear();
        } else {
            level += c;
        }
    }
    return out;
}

// The path must not be empty, as front() is called on it; both callers test for that first.
bool stands_for_install_path(const std::string& path) {
    return path.size() == 1 || path.front() == '.';
}

std::string parent_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

} // namespace

bool safe_dir_path(const std::string& path, std::string& why) {
    if (path.empty()) {
        why = "is empty";
        return false;
    }
    // Whatever follows '$' or '#' is accepted because resolve_path ignores it, and a path of one
    // other character means the installation path, even "/".
    if (path[0] == '$' || path[0] == '#' || path.size() == 1) return true;
    // A ".." level is refused even where the path begins with '.' and so would stand for the
    // installation path: the script meant another place.
    for (const std::string& level : levels(path))
        if (level == "..") {
            why = "leaves the installation directory";
            return false;
        }
    if (stands_for_install_path(path)) return true;
    if (path[0] == '/' || path[0] == '\\' || path[0] == '~') {
        why = "is not inside the installation directory";
        return false;
    }
    if (path.size() > 1 && path[1] == ':') {
        why = "names a drive";
        return false;
    }
    return true;
}

bool safe_file_name(const std::string& name, std::string& why) {
    if (name.empty() || name == "." || name == "..") {
        why = "is not a file name";
        return false;
    }
    if (name.find_first_of("/\\") != std::string::npos) {
        why = "holds a directory separator";
        return false;
    }
    return true;
}

std::string resolve_path(const std::string& path, const Locations& where) {
    if (path.empty()) return "";
    if (path[0] == '$') return where.system_dir;
    if (path[0] == '#') return where.windows_dir;
    if (stands_for_install_path(path)) return where.install_path;
    // Built level by level, so backslashes become slashes: "sub\data" under "/opt/app" gives
    // "/opt/app/sub/data".
    std::string out = where.install_path;
    for (const std::string& level : levels(path))
        if (level != ".") out = join(out, level);
    return out;
}

// A number the script does not define gives an empty string, not an error.
std::string resolve_dir(const Script& script, int number, const Locations& where) {
    const Dir* d = find_dir(script, number);
    return d ? resolve_path(d->path, where) : "";
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string qualify(const std::string& typed) {
    std::string path = typed;
    const char* home = std::getenv("HOME");
    // Only the user's own "~" is expanded. Without HOME it stays an ordinary name below the
    // current directory.
    if ((path == "~" || path.rfind("~/", 0) == 0) && home)
        path = std::string(home) + path.substr(1);
    if (path.empty() || path[0] != '/') {
        std::vector<char> cwd(4096);
        path = join(getcwd(cwd.data(), cwd.size()) ? cwd.data() : "/", path);
    }
    std::vector<std::string> kept;
    for (const std::string& level : levels(path)) {
        if (level == ".") continue;
        if (level == "..") {
            // At the root there is nothing to drop, so "/../a" becomes "/a". The work is purely on
            // the text: symbolic links are not followed.
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(level);
    }
    std::string out;
    for (const std::string& level : kept) out += "/" + level;
    return out.empty() ? "/" : out;
}

bool free_space(const std::string& path, std::string& mount_point, uint64_t& free_k) {
    std::string at = path;
    struct stat st {};
    // The path may not exist yet, so the search climbs to the nearest parent that does. st then
    // describes that parent, and its device is compared below.
    while (::stat(at.c_str(), &st) != 0) {
        if (at == "/") return false;
        at = parent_of(at);
    }
    struct statvfs vfs {};
    if (::statvfs(at.c_str(), &vfs) != 0) return false;
    // f_bavail counts blocks of f_frsize bytes open to ordinary users: 1000 blocks of 4096 bytes
    // make 4000K.
    free_k = uint64_t(vfs.f_bavail) * vfs.f_frsize / 1024;
    // The mount point is the highest parent on the same device.
    mount_point = at;
    while (mount_point != "/") {
        struct stat up {};
        const std::string parent = parent_of(mount_point);
        if (::stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
        mount_point = parent;
    }
    return true;
}

bool same_day_or_newer(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // If either file cannot be examined the answer is false, and the copy goes ahead without a
    // question.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    std::tm da{}, db{};
    localtime_r(&sa.st_mtime, &da);
    localtime_r(&sb.st_mtime, &db);
    // The factors exceed the largest month and day, so later dates give larger numbers: 31 January
    // 2000 is (1300 + 0) * 32 + 31 = 41631 and 1 February is 41633. The time of day does not
    // count.
    const auto day = [](const std::tm& t) { return (t.tm_year * 13 + t.tm_mon) * 32 + t.tm_mday; };
    return day(da) >= day(db);
}

bool is_file(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts as a file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_dir(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace installer

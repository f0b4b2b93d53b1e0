// INSTALL.INF, the installation script: what it holds once read, and the reader that checks it
// whole before anything is installed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

// How much of a script is read, and how many entries each table holds.
constexpr size_t max_script_bytes = 10240;
constexpr size_t max_disks = 10;
constexpr size_t max_dirs = 30;
constexpr size_t max_files = 200;
constexpr size_t max_items = 20;
constexpr size_t max_settings = 32; // per settings file

struct Disk {
    int number = 0;
    std::string label;
    int line = 0;
};

struct Dir {
    int number = 0;
    std::string path; // as written: "$", "#", ".", or a relative path with '/' or '\'
    int line = 0;
};

struct FileEntry {
    std::string description; // what the progress dialog shows
    std::string name;        // destination name; the name on the disk ends in '_'
    int disk = 0;
    int dir = 0;
    unsigned mode = 0644; // optional fifth field, octal permission bits
    int line = 0;
};

struct ProgramItem {
    std::string file, title, icon_file;
    int icon_index = 0;
    int line = 0;
};

struct SettingEntry {
    std::string section, key, value;
    int line = 0;
};

struct Script {
    std::string app_name;
    std::string default_dir;
    uint32_t space_needed_k = 0;
    std::string group_file, group_title;
    std::string exec_prog; // installed program and its arguments
    int exec_dir = -1;     // directory to start it in; -1 = the installation path
    std::vector<Disk> disks;
    std::vector<Dir> dirs;
    std::vector<FileEntry> files;
    std::vector<ProgramItem> items;
    std::vector<SettingEntry> win_ini, system_ini;
};

enum class ScriptStatus { ok, too_large, refused };

struct ScriptResult {
    ScriptStatus status = ScriptStatus::ok;
    int line = 0;       // where a refused script went wrong (0: the script as a whole)
    std::string reason; // why, for the message
};

// Reads and checks a script's text: sections and keys, table limits, field widths, paths that
// stay inside the installation tree, names that reference existing entries, and texts that can be
// written into settings and menu files. Nothing is cut short: a script that does not fit is
// refused with the line and the reason.
ScriptResult parse_script(std::string_view text, Script& script);

// The directory entry for a number: the last one listed wins; nullptr when none.
const Dir* find_dir(const Script& script, int number);
const Disk* find_disk(const Script& script, int number);
// The installed file of a name, compared without regard to case; nullptr when none.
const FileEntry* find_file(const Script& script, std::string_view name);

// The program to start split into words (double quotes group words); empty when none.
std::vector<std::string> exec_words(const Script& script);

} // namespace installer

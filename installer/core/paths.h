// Where the script's directories and files go, and the checks that keep them inside the
// installation tree.
#pragma once
#include "script.h"

#include <cstdint>
#include <string>

namespace installer {

// The places a script's directory marks stand for.
struct Locations {
    std::string install_path; // fully qualified, no trailing '/'
    std::string windows_dir;  // "#"
    std::string system_dir;   // "$"
};

// A [Dirs] path is "$", "#", one character or one beginning with '.' (the installation path
// itself), or a relative path ('/' or '\' between levels) without a ".." level or a drive.
bool safe_dir_path(const std::string& path, std::string& why);
// A file name is one level: no separator, not "." or "..".
bool safe_file_name(const std::string& name, std::string& why);

// The directory a [Dirs] path stands for.
std::string resolve_path(const std::string& path, const Locations& where);
// The directory of a number (the last entry listed wins); empty when none is listed.
std::string resolve_dir(const Script& script, int number, const Locations& where);

// dir + '/' + name, without doubling a '/' that ends dir.
std::string join(const std::string& dir, const std::string& name);

// The typed installation path made absolute and tidy: "~/" is the home directory, a relative
// path is taken from the current directory, "." and ".." levels are resolved.
std::string qualify(const std::string& typed);

// Free kilobytes on the file system that holds path (or would hold it: the nearest existing
// parent is asked) and that file system's mount point. False when nothing can be asked.
bool free_space(const std::string& path, std::string& mount_point, uint64_t& free_k);

// True when the calendar day (local time) of a's modification is not before b's.
bool same_day_or_newer(const std::string& a, const std::string& b);

bool is_file(const std::string& path);
bool is_dir(const std::string& path);

} // namespace installer

// One run of Install: read the script from the installer's directory, ask for the installation
// path, create the directories, copy and expand every file, write the settings, create the
// program group, show README.TXT or the success message, and offer to start the program.
#pragma once
#include "install_ui.h"
#include "menu_entries.h"
#include "script.h"

#include <cstdint>
#include <functional>
#include <string>

namespace installer {

struct Environment {
    std::string source_dir; // where the installer, its script and the first disk's files are
    std::string windows_dir, system_dir;
    XdgDirs xdg;
    // Free kilobytes and mount point for a path; statvfs by default.
    std::function<bool(const std::string&, std::string&, uint64_t&)> free_space;

    // The machine's own: the platform's directories, $XDG_*, statvfs.
    static Environment from_system(const std::string& source_dir);
};

enum class Outcome {
    quit,      // Quit in the welcome dialog
    failed,    // a missing meter, a missing or refused script
    cancelled, // the copy was cancelled; nothing was written outside the copied files
    installed,
};

Outcome run_install(const Environment& env, InstallUi& ui);

} // namespace installer

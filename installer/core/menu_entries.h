// The program group as freedesktop menu entries: a menu folder (a .menu file merged into the
// applications menu and its .directory file) and one .desktop file per program item.
#pragma once
#include <string>
#include <vector>

namespace installer {

struct MenuItem {
    std::string title;
    std::vector<std::string> command; // program path first, then its arguments
    std::string working_dir;
    std::string icon; // absolute path of the icon file; empty for none
};

struct MenuGroup {
    std::string id;    // file-name-safe name of the folder, e.g. "virella"
    std::string title; // shown as the folder's name
    std::vector<MenuItem> items;
};

// The user's directories the entries go into ($XDG_DATA_HOME, $XDG_CONFIG_HOME or their
// defaults under $HOME).
struct XdgDirs {
    std::string data_home, config_home;
    static XdgDirs from_environment();
};

// Writes the folder and its entries; returns false (with the reason) when a file cannot be
// written. Writing a group again replaces its entries.
bool write_menu_group(const MenuGroup& group, const XdgDirs& dirs, std::string& error);

// The paths write_menu_group writes, .menu and .directory first, then the .desktop files.
std::vector<std::string> menu_group_files(const MenuGroup& group, const XdgDirs& dirs);

// A string value of a desktop entry: backslash, tab, newline and return escaped, and a leading
// space kept as "\s".
std::string desktop_string(const std::string& value);
// An Exec value: each argument quoted when it holds a reserved character, '%' doubled, then
// escaped as a string value.
std::string desktop_exec(const std::vector<std::string>& command);
// A name made of letters, digits, '-' and '_' only, lower case, for file names and IDs.
std::string desktop_id(const std::string& name);

} // namespace installer

/*
 * Turns a program group into freedesktop menu files below the user's data and configuration
 * directories. menu_group_files alone decides the paths and their order, and write_menu_group
 * relies on that order to pair each path with its content. Text passes through an escape for its
 * format: xml_text for the .menu file, desktop_string for entry values, and quote_argument inside
 * desktop_exec for command lines. Each file goes through write_text, which puts it in place by
 * renaming.
 */
#include "menu_entries.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace installer {

namespace fs = std::filesystem;

namespace {

// Escapes what element text needs; the apostrophe is left alone, so the result does not suit a
// single-quoted attribute.
std::string xml_text(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string quote_argument(const std::string& arg) {
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string out;
    // An empty argument is quoted too, since it would otherwise vanish from the command line.
    const bool quote = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
    for (char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
        // A single '%' starts a field code in an Exec value, so it is doubled whether or not the
        // argument is quoted: 50% becomes 50%%.
        if (c == '%') out += '%';
    }
    return quote ? "\"" + out + "\"" : out;
}

// Titles can reduce to the same name, so used collects those taken: two items titled "Demo" give
// demo.desktop and demo-2.desktop. The result depends on the order of the calls, which must follow
// the order of the items.
std::string item_file_name(const MenuGroup& group, size_t index, std::set<std::string>& used) {
    std::string base = desktop_id(group.items[index].title);
    if (base.empty()) base = "item";
    std::string name = base;
    for (int n = 2; used.count(name); ++n) name = base + "-" + std::to_string(n);
    used.insert(name);
    return name + ".desktop";
}

std::string applications_dir(const MenuGroup& group, const XdgDirs& dirs) {
    return dirs.data_home + "/applications/" + group.id;
}

bool write_text(const std::string& path, const std::string& text, std::string& error) {
    std::error_code ec;
    // The error code is not looked at: if the directory is missing, opening the file fails and the
    // flush below reports it.
    fs::create_directories(fs::path(path).parent_path(), ec);
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            error = path + " cannot be written";
            return false;
        }
    }
    // The block above has closed the stream by now. Renaming within one directory replaces an
    // existing file in a single step, so a reader finds the old text or the new one, not a
    // half-written file.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        fs::remove(temp, ec);
        error = path + " cannot be written";
        return false;
    }
    return true;
}

std::string desktop_entry(const MenuItem& item) {
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.4\n";
    text += "Name=" + desktop_string(item.title) + "\n";
    text += "Exec=" + desktop_exec(item.command) + "\n";
    if (!item.working_dir.empty()) text += "Path=" + desktop_string(item.working_dir) + "\n";
    if (!item.icon.empty()) text += "Icon=" + desktop_string(item.icon) + "\n";
    text += "Terminal=false\nCategories=AudioVideo;Audio;Midi;\n";
    return text;
}

} // namespace

XdgDirs XdgDirs::from_environment() {
    const char* home = std::getenv("HOME");
    const std::string h = home ? home : "/";
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as the base-directory rules say.
    return {data && data[0] == '/' ? data : h + "/.local/share",
            config && config[0] == '/' ? config : h + "/.config"};
}

std::string desktop_string(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // Only a space at the very start is escaped, since spaces there would be dropped when the
        // value is read; "  a" becomes "\s a".
        const char c = value[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

std::string desktop_exec(const std::vector<std::string>& command) {
    std::string line;
    for (const std::string& arg : command) {
        if (!line.empty()) line.push_back(' ');
        line += quote_argument(arg);
    }
    // Escaping comes after quoting because a reader undoes them in the reverse order. One
    // backslash in an argument thus ends up as four: quoting makes it two, and this call doubles
    // both.
    return desktop_string(line);
}

std::string desktop_id(const std::string& name) {
    std::string out;
    for (char c : name) {
        const unsigned char u = uint8_t(c);
        // The limit of 0x80 keeps the result ASCII in any locale. Other bytes count as separators,
        // and a run of them yields one '-': "My App (2)" becomes "my-app-2". A name without a
        // letter or digit gives an empty id, which callers must handle.
        if (std::isalnum(u) && u < 0x80)
            out += char(std::tolower(u));
        else if ((c == '-' || c == '_') && !out.empty())
            out += c;
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

std::vector<std::string> menu_group_files(const MenuGroup& group, const XdgDirs& dirs) {
    // Positions 0 and 1 are fixed and item i sits at i + 2; write_menu_group indexes by this.
    std::vector<std::string> files = {
        dirs.config_home + "/menus/applications-merged/" + group.id + ".menu",
        dirs.data_home + "/desktop-directories/" + group.id + ".directory"};
    std::set<std::string> used;
    for (size_t i = 0; i < group.items.size(); ++i)
        files.push_back(applications_dir(group, dirs) + "/" + item_file_name(group, i, used));
    return files;
}

bool write_menu_group(const MenuGroup& group, const XdgDirs& dirs, std::string& error) {
    const std::vector<std::string> files = menu_group_files(group, dirs);
    // Entries of an earlier installation of this group that are no longer listed go.
    std::error_code ec;
    // This has to come before the new entries are written, as they go into the same folder.
    // Failure to remove is ignored.
    fs::remove_all(applications_dir(group, dirs), ec);

    std::string menu = "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
                       "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" +
                       xml_text(group.id) + "</Name>\n    <Directory>" + xml_text(group.id) +
                       ".directory</Directory>\n    <Include>\n";
    for (size_t i = 2; i < files.size(); ++i)
        // A file in a subfolder of applications/ has the ID "folder-file.desktop".
        menu += "      <Filename>" +
                xml_text(group.id + "-" + fs::path(files[i]).filename().string()) + "</Filename>\n";
    menu += "    </Include>\n  </Menu>\n</Menu>\n";
    // The first file that cannot be written ends the work; files written before it stay.
    if (!write_text(files[0], menu, error)) return false;

    const std::string directory =
        "[Desktop Entry]\nType=Directory\nVersion=1.4\nName=" + desktop_string(group.title) + "\n";
    if (!write_text(files[1], directory, error)) return false;
    for (size_t i = 0; i < group.items.size(); ++i)
        if (!write_text(files[i + 2], desktop_entry(group.items[i]), error)) return false;
    return true;
}

} // namespace installer

/*
 * Turns the text of an installation script into a checked Script, or refuses it at the first
 * problem. parse_script converts the text to UTF-8, cuts it into lines and hands those with
 * content to Reader, which remembers the current section and passes each line to that section's
 * method. The table methods split a line, check it and only then append the entry.
 * Cross-references are checked after the last line, since sections may come in any order. The
 * lookup functions at the end serve that check and are declared for other code too.
 */
#include "script.h"

#include "paths.h"
#include "text.h"

#include <functional>

namespace installer {

using text::equal_nocase;
using text::trim;

namespace {

// Widths in bytes, the terminating zero included, of the fields the dialogs and settings files
// show; names and paths take the lengths the file system allows.
constexpr size_t app_name_width = 40;
constexpr size_t description_width = 50;
constexpr size_t label_width = 50;
constexpr size_t title_width = 30;
constexpr size_t setting_width = 40;
constexpr size_t program_width = 80;
constexpr size_t name_width = 256;
constexpr size_t path_width = 4096;

// none holds before the first header and other after an unknown one; lines read in either state
// are passed over.
enum class Section { none, application, disks, dirs, files, items, win_ini, system_ini, other };

// Compares the whole trimmed line, brackets included: "[files]" matches, but "[Files] x" gives
// other, and the lines under it are skipped.
Section section_of(std::string_view name) {
    const std::pair<const char*, Section> known[] = {
        {"[Application]", Section::application},
        {"[Disks]", Section::disks},
        {"[Dirs]", Section::dirs},
        {"[Files]", Section::files},
        {"[PM Info]", Section::items},
        {"[WIN.INI Info]", Section::win_ini},
        {"[SYSTEM.INI Info]", Section::system_ini},
    };
    for (const auto& [text, section] : known)
        if (equal_nocase(name, text)) return section;
    return Section::other;
}

// Fills the caller's Script directly, so entries read before a refusal stay in it. Callers must go
// by the result, not by what the Script holds.
class Reader {
  public:
    explicit Reader(Script& script) : s_(script) {}

    // Needs a non-empty text because of front(); parse_script skips blank lines first. When it
    // gives false, refuse has already filled result.
    bool line(int number, std::string_view text) {
        line_ = number;
        if (text.front() == '[') {
            section_ = section_of(text);
            return true;
        }
        switch (section_) {
        case Section::application:
            return application(text);
        case Section::disks:
            return disk(text);
        case Section::dirs:
            return dir(text);
        case Section::files:
            return file(text);
        case Section::items:
            return item(text);
        case Section::win_ini:
            return setting(text, s_.win_ini, "[WIN.INI Info]");
        case Section::system_ini:
            return setting(text, s_.system_ini, "[SYSTEM.INI Info]");
        case Section::none:
        case Section::other:
            return true;
        }
        return true;
    }

    bool references();

    ScriptResult result;

  private:
    bool refuse(std::string reason) {
        result = {ScriptStatus::refused, line_, std::move(reason)};
        return false;
    }
    // For checks made after the last line, when line_ no longer belongs to the entry at fault: the
    // entry's own line is put back first.
    bool refuse_at(int line, std::string reason) {
        line_ = line;
        return refuse(std::move(reason));
    }

    // A text that fits its field and holds nothing a settings or menu file cannot carry.
    bool fits(const std::string& value, size_t width, const char* what) {
        // The width counts a terminating zero: with 40, a text of 39 bytes passes and one of 40 is
        // refused. The bytes are those of the UTF-8 text, so an accented Latin-1 letter takes two.
        if (value.size() >= width)
            return refuse(std::string(what) + " \"" + value + "\" is longer than " +
                          std::to_string(width - 1) + " characters");
        if (text::has_control(value))
            return refuse(std::string(what) + " holds a control character");
        return true;
    }

    // Called before the new entry is appended: with a limit of 10, a count of 9 leaves room for
    // the tenth entry, and a count of 10 is refused.
    bool room(size_t count, size_t limit, const char* section) {
        if (count < limit) return true;
        return refuse(std::string(section) + " has more than " + std::to_string(limit) +
                      " entries");
    }

    bool name(const std::string& value, const char* what) {
        if (!fits(value, name_width, what)) return false;
        std::string why;
        if (!safe_file_name(value, why))
            return refuse(std::string(what) + " \"" + value + "\" " + why);
        return true;
    }

    bool application(std::string_view text) {
        const size_t eq = text.find('=');
        // A line without '=' is passed over here, as is an unknown key below, whereas [Disks] and
        // [Dirs] refuse such a line.
        if (eq == std::string_view::npos) return true;
        const std::string_view key = trim(text.substr(0, eq));
        const std::string value(trim(text.substr(eq + 1)));
        if (equal_nocase(key, "AppName")) {
            s_.app_name = value;
            return fits(value, app_name_width, "the application name");
        }
        if (equal_nocase(key, "DefDir")) {
            s_.default_dir = value;
            return fits(value, path_width, "the default directory");
        }
        if (equal_nocase(key, "SpaceNeeded")) {
            // read_number gives at most 1000000009, which fits here and in the int casts of the
            // other numbers; text without leading digits gives 0.
            s_.space_needed_k = uint32_t(text::read_number(value));
            return true;
        }
        if (equal_nocase(key, "DefPMGroup")) {
            const std::vector<std::string> f = text::split_fields(value);
            // "file, title"; a single field is the title of a group without a file.
            s_.group_file = f.size() > 1 ? f[0] : "";
            s_.group_title = f.size() > 1 ? f[1] : f[0];
            return (s_.group_file.empty() || name(s_.group_file, "the group file")) &&
                   fits(s_.group_title, title_width, "the group title");
        }
        if (equal_nocase(key, "WinExecProg")) {
            s_.exec_prog = value;
            return fits(value, program_width, "the program to start");
        }
        if (equal_nocase(key, "WinExecDir")) {
            // Only an empty value keeps the installation path. A written "-1" reads as 0, since
            // read_number stops at the sign, and then needs a listed directory 0.
            s_.exec_dir = value.empty() ? -1 : int(text::read_number(value));
            return true;
        }
        return true;
    }

    bool disk(std::string_view text) {
        const size_t eq = text.find('=');
        if (eq == std::string_view::npos) return refuse("a disk needs a number = label");
        if (!room(s_.disks.size(), max_disks, "[Disks]")) return false;
        Disk d{int(text::read_number(trim(text.substr(0, eq)))),
               std::string(trim(text.substr(eq + 1))), line_};
        if (!fits(d.label, label_width, "the disk label")) return false;
        s_.disks.push_back(std::move(d));
        return true;
    }

    bool dir(std::string_view text) {
        const size_t eq = text.find('=');
        if (eq == std::string_view::npos) return refuse("a directory needs a number = path");
        if (!room(s_.dirs.size(), max_dirs, "[Dirs]")) return false;
        Dir d{int(text::read_number(trim(text.substr(0, eq)))),
              std::string(trim(text.substr(eq + 1))), line_};
        if (!fits(d.path, path_width, "the directory")) return false;
        std::string why;
        if (!safe_dir_path(d.path, why)) return refuse("the directory \"" + d.path + "\" " + why);
        s_.dirs.push_back(std::move(d));
        return true;
    }

    bool file(std::string_view text) {
        // Commas cannot be escaped, so one inside a description shifts the fields after it: "Help,
        // text, a.hlp, 1, 2" takes "text" as the file name.
        const std::vector<std::string> f = text::split_fields(text);
        if (f.size() < 4)
            return refuse("a file needs a description, a file name, a disk and a directory");
        if (!room(s_.files.size(), max_files, "[Files]")) return false;
        FileEntry e{f[0], f[1], int(text::read_number(f[2])), int(text::read_number(f[3])),
                    0644, line_};
        if (f.size() > 4 && !f[4].empty()) {
            if (f[4].find_first_not_of("01234567") != std::string::npos || f[4].size() > 3)
                return refuse("the permission bits \"" + f[4] + "\" are not three octal digits");
            // The test above leaves one to three octal digits, so stoul cannot throw and the mode
            // is at most 0777; "755" becomes 0755, which is 493 in decimal.
            e.mode = unsigned(std::stoul(f[4], nullptr, 8));
        }
        if (!fits(e.description, description_width, "the description") ||
            !name(e.name, "the file name"))
            return false;
        s_.files.push_back(std::move(e));
        return true;
    }

    bool item(std::string_view text) {
        const std::vector<std::string> f = text::split_fields(text);
        if (f.size() < 2) return refuse("a program item needs a file name and a title");
        if (!room(s_.items.size(), max_items, "[PM Info]")) return false;
        ProgramItem p{f[0], f[1], f.size() > 2 ? f[2] : "",
                      f.size() > 3 ? int(text::read_number(f[3])) : 0, line_};
        // An empty icon_file means that none was given, so it skips the name check here and the
        // lookup in references.
        if (!name(p.file, "the program file") || !fits(p.title, title_width, "the title") ||
            (!p.icon_file.empty() && !name(p.icon_file, "the icon file")))
            return false;
        s_.items.push_back(std::move(p));
        return true;
    }

    bool setting(std::string_view text, std::vector<SettingEntry>& table, const char* section) {
        const std::vector<std::string> f = text::split_fields(text);
        if (f.size() < 3) return refuse("a setting needs a section, a key and a value");
        if (!room(table.size(), max_settings, section)) return false;
        SettingEntry e{f[0], f[1], f[2], line_};
        if (!fits(e.section, setting_width, "the section") ||
            !fits(e.key, setting_width, "the key") || !fits(e.value, setting_width, "the value"))
            return false;
        // What would end the section name or the key, or start a comment, cannot be written.
        if (e.section.empty() || e.section.find_first_of("[]") != std::string::npos)
            return refuse("the section \"" + e.section + "\" cannot be written");
        if (e.key.empty() || e.key.find('=') != std::string::npos || e.key[0] == ';' ||
            e.key[0] == '[')
            return refuse("the key \"" + e.key + "\" cannot be written");
        table.push_back(std::move(e));
        return true;
    }

    Script& s_;
    Section section_ = Section::none;
    int line_ = 0;
};

bool Reader::references() {
    for (const FileEntry& f : s_.files) {
        if (!find_disk(s_, f.disk))
            return refuse_at(f.line, "the file " + f.name + " names no listed disk");
        if (!find_dir(s_, f.dir))
            return refuse_at(f.line, "the file " + f.name + " names no listed directory");
    }
    for (const ProgramItem& p : s_.items) {
        if (!find_file(s_, p.file))
            return refuse_at(p.line, "the program item " + p.file + " is not an installed file");
        if (!p.icon_file.empty() && !find_file(s_, p.icon_file))
            return refuse_at(p.line, "the icon " + p.icon_file + " is not an installed file");
    }
    // Only the first word is looked up; the rest are arguments. An empty list means that the
    // script names no program, which is accepted.
    const std::vector<std::string> words = exec_words(s_);
    if (!words.empty() && !find_file(s_, words[0]))
        return refuse_at(0, "the program to start, " + words[0] + ", is not an installed file");
    if (s_.exec_dir >= 0 && !find_dir(s_, s_.exec_dir))
        return refuse_at(0, "the directory of the program to start is not listed");
    return true;
}

} // namespace

ScriptResult parse_script(std::string_view data, Script& script) {
    script = Script{};
    // Measured on the raw bytes, before a conversion that can double them; exactly
    // max_script_bytes still passes.
    if (data.size() > max_script_bytes)
        return {ScriptStatus::too_large, 0,
                "it is larger than " + std::to_string(max_script_bytes) + " bytes"};
    // Scripts written on the original system are in its 8-bit character set.
    const std::string utf8 =
        text::valid_utf8(data) ? std::string(data) : text::latin1_to_utf8(data);
    Reader reader(script);
    // rest and line are views into utf8, which must stay unchanged during the loop; the entries
    // keep their own string copies.
    std::string_view rest = utf8;
    int number = 0;
    while (!rest.empty()) {
        const size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        // A last line without '\n' takes all that is left. There nl + 1 would wrap to 0, nothing
        // would be removed and the loop would not end.
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        // Counted before blank lines and comments are skipped, so that a reported number matches
        // the line in the file.
        ++number;
        // The '\r' of a CRLF ending has to go before trim, which takes off only spaces and tabs;
        // left in a text, it would be refused as a control character.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(line);
        if (line.empty() || line.front() == ';') continue;
        if (equal_nocase(line, "[End]")) break;
        if (!reader.line(number, line)) return reader.result;
    }
    if (!reader.references()) return reader.result;
    return {};
}

// The pointer leads into script.dirs, so it must not be used after that vector has changed or the
// Script is gone.
const Dir* find_dir(const Script& script, int number) {
    for (auto it = script.dirs.rbegin(); it != script.dirs.rend(); ++it)
        if (it->number == number) return &*it;
    return nullptr;
}

const Disk* find_disk(const Script& script, int number) {
    for (auto it = script.disks.rbegin(); it != script.disks.rend(); ++it)
        if (it->number == number) return &*it;
    return nullptr;
}

// Searches forwards, so the first of two files with the same name is found, unlike the directory
// and disk lookups.
const FileEntry* find_file(const Script& script, std::string_view name) {
    for (const FileEntry& f : script.files)
        if (equal_nocase(f.name, name)) return &f;
    return nullptr;
}

// Quotes are dropped and may open inside a word: a"b c"d gives the single word ab cd. A quote left
// open runs to the end of the text.
std::vector<std::string> exec_words(const Script& script) {
    std::vector<std::string> words;
    std::string word;
    // any tells an empty word from no word: a pair of quotes with nothing between them gives an
    // empty word, a run of blanks gives none.
    bool quoted = false, any = false;
    for (char c : script.exec_prog) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

} // namespace installer

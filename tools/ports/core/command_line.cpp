/*
 * Carries out one pxports command without a person present. run_command has the words sorted into
 * an Args, then passes it to the one handler that matches; the handler checks its operands, works
 * through the session and the settings file, and reports on out. Refusals go through refuse, which
 * prints on err and yields status 1. Handlers that need a distribution folder call read_folder
 * before they look anything up in session.table.
 */
#include "command_line.h"

#include "platform/module.h"
#include "platform/profile.h"
#include "session_start.h"

#include <strings.h>
#include <sys/stat.h>

#include <map>

namespace pxports {

namespace {

constexpr const char* usage =
    "usage: pxports [--list [--source DIR]]\n"
    "               [--add \"IRQ, PORT, EXTRA[,NAME]\" [--driver KEY] [--source DIR]]\n"
    "               [--remove KEY [--delete-file]]\n"
    "               [--install DIR NAME [--values \"IRQ, PORT, EXTRA\"] [--keep]]\n"
    "               [--screenshot OUT.png [--source DIR]]\n";

// The command line answers for the person: no folder question, replace unless told to keep.
class ScriptUi : public PortsUi {
  public:
    ScriptUi(std::ostream& err, bool keep) : err_(err), keep_(keep) {}
    void error(const std::string& text) override { err_ << "pxports: " << text << "\n"; }
    // The question put during an installation is whether to replace an existing driver, so --keep
    // answers no. The installation then goes on and writes the settings line all the same.
    bool ask(const std::string&) override { return !keep_; }
    std::optional<std::string> ask_directory(const std::string&, const std::string&) override {
        // No folder means give up: copy_driver stops as abandoned instead of asking again forever.
        return std::nullopt;
    }

  private:
    std::ostream& err_;
    bool keep_;
};

struct Args {
    std::string command;
    std::vector<std::string> operands;
    // Keyed by the option word with its dashes; an option given twice keeps its last value.
    std::map<std::string, std::string> options; // --source, --driver, --values
    bool delete_file = false, keep = false;
};

// Sorts the words in any order. For example, "--add 5,330,0 --driver X.DRV" gives command "--add",
// one operand and options["--driver"] = "X.DRV". Whether a command exists, or suits the options
// given, is not decided here.
bool parse_args(const std::vector<std::string>& args, Args& a, std::string& why) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& s = args[i];
        if (s == "--delete-file") {
            a.delete_file = true;
        } else if (s == "--keep") {
            a.keep = true;
        } else if (s == "--source" || s == "--driver" || s == "--values") {
            if (i + 1 == args.size()) {
                why = s + " needs a value";
                return false;
            }
            // Steps over the value as well, so a value that itself begins with "--" is taken as it
            // stands.
            a.options[s] = args[++i];
        } else if (s.rfind("--", 0) == 0) {
            // Any other word with two dashes counts as a command, so a misspelt option after a
            // command is reported as a second command.
            if (!a.command.empty()) {
                why = "one command at a time";
                return false;
            }
            a.command = s;
        } else {
            a.operands.push_back(s);
        }
    }
    return true;
}

bool is_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The three number fields of text, checked as the setup dialog checks them.
std::optional<PortValues> checked_values(const std::string& text, std::string& name,
                                         std::string& why) {
    std::string fields[3];
    // Also fills name with the text's optional fourth part, which add uses to look up the driver.
    split_port_text(text, fields, name);
    return check_setup_texts(fields[0], fields[1], fields[2], why);
}

int refuse(std::ostream& err, const std::string& why) {
    err << "pxports: " << why << "\n";
    return 1;
}

int list(const Args& a, Session& session, std::ostream& out, std::ostream& err) {
    // The installed lines come straight from the settings file, so they are listed even when no
    // folder is given or the folder no longer offers the driver.
    for (const std::string& key : section_keys(ports_section, settings_file)) {
        char value[128];
        platform::get_profile_string(ports_section, key.c_str(), "", value, sizeof value,
                                     settings_file);
        out << "installed " << key << "=" << value << "\n";
    }
    if (!a.options.count("--source")) return 0;
    const std::string& dir = a.options.at("--source");
    // An empty section and a missing one both end here, which is why the message names both.
    if (read_folder(session, dir) != TableResult::ok)
        return refuse(err, "PXPORTS.INF must be corrupted or empty!");
    for (const DriverEntry& e : session.table.entries)
        if (!e.key.empty() && !e.installed)
            out << "offered " << e.key << "=" << format_port_line(e.values) << "," << e.name
                << "\n";
    // Refused keys are warnings: the status stays 0.
    for (const std::string& key : session.table.refused)
        err << "pxports: refused \"" << key << "\": not a plain file name\n";
    return 0;
}

// Registers a driver whose file is already in place; nothing is copied. The key comes from
// --driver, or else from looking up the NAME part of the value in the folder's table.
int add(const Args& a, Session& session, std::ostream& out, std::ostream& err) {
    if (a.operands.size() != 1) return refuse(err, "--add takes one value");
    std::string name, why;
    const std::optional<PortValues> values = checked_values(a.operands[0], name, why);
    if (!values) return refuse(err, why);
    std::string key;
    if (a.options.count("--driver")) {
        key = a.options.at("--driver");
    } else {
        // Without --source the description file is looked for in the current directory.
        const std::string dir = a.options.count("--source") ? a.options.at("--source") : ".";
        if (read_folder(session, dir) != TableResult::ok)
            return refuse(err, "Can't Open " + dir + "/" + inf_name);
        const DriverEntry* e = session.table.by_name(name);
        if (!e) return refuse(err, "No driver named \"" + name + "\" in " + dir + "/" + inf_name);
        key = e->key;
    }
    // The key becomes part of a path just below, so a name with a folder in it must be turned away
    // first.
    if (!platform::is_bare_file_name(key))
        return refuse(err, "The driver name \"" + key + "\" is not a plain file name.");
    // Either place will do: the session's driver folder or the path the platform gives for that
    // name.
    if (!is_file(session.driver_dir + "/" + key) && !is_file(platform::driver_path(key)))
        return refuse(err, "The Driver, " + key + ", is not in " + session.driver_dir + ".");
    if (!write_line(key, *values, why)) return refuse(err, why);
    out << "added " << key << "=" << format_port_line(*values) << "\n";
    return 0;
}

int remove(const Args& a, Session& session, std::ostream& out, std::ostream& err) {
    if (a.operands.size() != 1) return refuse(err, "--remove takes one driver name");
    const std::string& key = a.operands[0];
    std::string why;
    if (!platform::is_bare_file_name(key))
        return refuse(err, "The driver name \"" + key + "\" is not a plain file name.");
    bool listed = false;
    // Compared without regard to case, so "abc.drv" finds a line for "ABC.DRV". A key without a
    // line is refused rather than reported as removed.
    for (const std::string& k : section_keys(ports_section, settings_file))
        listed = listed || strcasecmp(k.c_str(), key.c_str()) == 0;
    if (!listed) return refuse(err, "No line for " + key + " in [" + ports_section + "].");
    // The line goes before the file. If deleting the file then fails, the status is 1 but the line
    // is already gone.
    if (!remove_line(session, key, why)) return refuse(err, why);
    out << "removed " << key << "\n";
    if (a.delete_file) {
        if (!delete_driver_file(session, key, why)) return refuse(err, why);
        out << "deleted " << session.driver_dir << "/" << key << "\n";
    }
    return 0;
}

int install(const Args& a, Session& session, std::ostream& out, std::ostream& err) {
    if (a.operands.size() != 2) return refuse(err, "--install takes a folder and a driver");
    const std::string& dir = a.operands[0];
    switch (read_folder(session, dir)) {
    case TableResult::ok:
        break;
    case TableResult::empty:
        return refuse(err, dir + "/" + inf_name + " offers no drivers.");
    case TableResult::corrupt:
        // Corrupt covers both a missing description file and one without the section; searching
        // for the file again tells which message fits.
        return refuse(err, find_file(dir, inf_name).empty()
                               ? "Can't Open " + dir + "/" + inf_name
                               : std::string("PXPORTS.INF must be corrupted or empty!"));
    }
    // The operand may be a file name or a display name, and the file name wins. by_name gives a
    // const entry, so its key is looked up again to get one that install_driver can update.
    DriverEntry* entry = session.table.by_key(a.operands[1]);
    if (!entry) {
        if (const DriverEntry* e = session.table.by_name(a.operands[1]))
            entry = session.table.by_key(e->key);
    }
    if (!entry) return refuse(err, "No driver " + a.operands[1] + " in " + dir + "/" + inf_name);
    // For a driver already installed, load_table has put the settings file's numbers here, so
    // installing again without --values keeps them.
    PortValues values = entry->values;
    if (a.options.count("--values")) {
        std::string name, why;
        const std::optional<PortValues> v = checked_values(a.options.at("--values"), name, why);
        if (!v) return refuse(err, why);
        values = *v;
    }
    ScriptUi ui(err, a.keep);
    // Has to be noted before the installation, since afterwards the file is there in either case.
    const bool existed = is_file(session.driver_dir + "/" + entry->key);
    // No message is needed here: an abandoned or failed installation has already reported through
    // ui.
    if (install_driver(session, *entry, values, ui) != InstallResult::written) return 1;
    if (existed && a.keep)
        out << "kept " << session.driver_dir << "/" << entry->key << "\n";
    else
        out << "copied " << entry->key << " into " << session.driver_dir << "\n";
    out << "added " << entry->key << "=" << format_port_line(values) << "\n";
    return 0;
}

} // namespace

bool is_command(const std::vector<std::string>& args) {
    // The command may stand anywhere among the words, for instance after its options.
    for (const std::string& s : args)
        if (s == "--list" || s == "--add" || s == "--remove" || s == "--install" || s == "--help")
            return true;
    return false;
}

int run_command(const std::vector<std::string>& args, Session& session, std::ostream& out,
                std::ostream& err) {
    Args a;
    std::string why;
    if (!parse_args(args, a, why)) return refuse(err, why + "\n" + usage);
    if (a.command == "--list") return list(a, session, out, err);
    if (a.command == "--add") return add(a, session, out, err);
    if (a.command == "--remove") return remove(a, session, out, err);
    if (a.command == "--install") return install(a, session, out, err);
    if (a.command == "--help") {
        out << usage;
        return 0;
    }
    // Also reached when the words hold no command at all, since a.command is then empty.
    return refuse(err, std::string("unknown command\n") + usage);
}

} // namespace pxports

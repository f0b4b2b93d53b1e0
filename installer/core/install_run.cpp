/*
 * Carries an installation from the first check to the offer to start the installed program, asking
 * everything through InstallUi. Run::go fixes the order: the script is parsed before a path is
 * asked for, and where_ holds the chosen path before a directory, file or menu entry is resolved
 * against it. Too little space or a directory that cannot be made leads back to the welcome
 * dialog, while a cancelled copy ends the run. Settings and the menu group come last, so a
 * cancelled copy leaves both untouched.
 */
#include "install_run.h"

#include "paths.h"
#include "text.h"

#include <lzexpand/lzexpand.h>
#include <platform/profile.h>

#include <sys/stat.h>

#include <dirent.h>
#include <fstream>
#include <iterator>

namespace installer {

namespace {

// A step that returns failed has already told the user why, so the caller shows no second message
// for it.
enum class Step { done, failed, cancelled };

// State of a single installation. It keeps references to the environment and the user interface,
// so both must outlive it; go is meant to be called once, since source_, script_ and where_ carry
// over from step to step.
class Run {
  public:
    Run(const Environment& env, InstallUi& ui) : env_(env), ui_(ui), source_(env.source_dir) {}

    Outcome go();

  private:
    bool read_script();
    bool enough_space(const std::string& path);
    Step make_level(const std::string& path);
    Step create_directories();
    Step copy_files();
    Step copy_one(const FileEntry& file);
    bool confirm_cancel() {
        return ui_.message(msg_confirm_cancel, message_text(msg_confirm_cancel), Buttons::yes_no) ==
               Answer::yes;
    }
    void write_settings();
    bool create_group();
    void finish(bool group_created);
    void start_program();

    const Environment& env_;
    InstallUi& ui_;
    // Starts as the installer's directory and follows what the user types at a disk prompt, so
    // later files are looked for there first.
    std::string source_;
    Script script_;
    // Filled in by go; resolve_path and resolve_dir give useful results only after install_path is
    // set.
    Locations where_;
};

bool Run::read_script() {
    const std::string path = join(env_.source_dir, "INSTALL.INF");
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ui_.message(msg_file_missing, message_text(msg_file_missing, path), Buttons::ok);
        return false;
    }
    // One byte more than a script may hold tells a script that is too long from one that fits.
    std::string data(max_script_bytes + 1, '\0');
    in.read(data.data(), std::streamsize(data.size()));
    // A script shorter than the buffer ends the read early, and gcount still gives the bytes that
    // arrived. Cutting the buffer to that count keeps the zero padding away from the parser.
    data.resize(size_t(in.gcount()));
    const ScriptResult r = parse_script(data, script_);
    if (r.status == ScriptStatus::too_large) {
        ui_.message(msg_script_too_large,
                    message_text(msg_script_too_large, std::to_string(max_script_bytes)),
                    Buttons::ok);
        return false;
    }
    if (r.status == ScriptStatus::refused) {
        const std::string where = r.line ? "line " + std::to_string(r.line) + ": " : "";
        ui_.message(msg_script_refused, message_text(msg_script_refused, where + r.reason),
                    Buttons::ok);
        return false;
    }
    return true;
}

bool Run::enough_space(const std::string& path) {
    std::string mount;
    uint64_t free_k = 0;
    // When the free space cannot be determined it counts as 0K and the path itself stands in for
    // the mount point. The installation then goes on only if the script asks for 0K.
    if (!env_.free_space(path, mount, free_k)) free_k = 0, mount = path;
    if (free_k >= script_.space_needed_k) return true;
    ui_.message(msg_disk_space,
                message_text(msg_disk_space, mount, std::to_string(free_k),
                             std::to_string(script_.space_needed_k)),
                Buttons::ok);
    return false;
}

// Makes one level only, so the parent must exist already. A directory that is already there counts
// as done, which lets an installation be repeated over an earlier one.
Step Run::make_level(const std::string& path) {
    if (is_dir(path) || ::mkdir(path.c_str(), 0755) == 0) return Step::done;
    ui_.message(msg_no_directory, message_text(msg_no_directory, path), Buttons::ok);
    return Step::failed;
}

Step Run::create_directories() {
    ui_.set_line(103, "Creating destination directory tree...");
    // The installation path counts as one unit beside the script's directories. With two
    // directories the total is 3: position 1 after the path, 1 and 2 as each directory starts, and
    // 3 at the end.
    ui_.set_meter_total(int(script_.dirs.size()) + 1);
    ui_.set_meter_position(0);
    ui_.set_line(104, where_.install_path);
    // Every missing level of the installation path, from the root down.
    std::string level;
    // The cut falls before each later slash and at the end of the string. For "/opt/app" the
    // levels are "/opt" at 4 and "/opt/app" at 8. Starting at 1 skips the leading slash, which
    // would otherwise give an empty level.
    for (size_t at = 1; at <= where_.install_path.size(); ++at) {
        if (at < where_.install_path.size() && where_.install_path[at] != '/') continue;
        level = where_.install_path.substr(0, at);
        if (make_level(level) != Step::done) return Step::failed;
    }
    ui_.set_meter_position(1);
    for (size_t i = 0; i < script_.dirs.size(); ++i) {
        ui_.set_meter_position(int(i) + 1);
        if (ui_.cancel_requested()) return Step::cancelled;
        // Entries are made in script order, one mkdir each, so a nested directory has to be listed
        // after its parent.
        const std::string path = resolve_path(script_.dirs[i].path, where_);
        ui_.set_line(104, path);
        if (make_level(path) != Step::done) return Step::failed;
    }
    ui_.set_meter_position(int(script_.dirs.size()) + 1);
    return Step::done;
}

// Returns only done or cancelled. Every other result goes round the loop again, which looks for
// the source and asks about an existing destination afresh.
Step Run::copy_one(const FileEntry& file) {
    const std::string dest = join(resolve_dir(script_, file.dir, where_), file.name);
    const std::string label = find_disk(script_, file.disk)->label;
    for (;;) {
        // The progress dialog has already had the user confirm this, so confirm_cancel is not
        // asked a second time.
        if (ui_.cancel_requested()) return Step::cancelled;
        std::string source = join(source_, lzexpand::compressed_name(file.name));
        bool again = false;
        // Prompts until the file turns up, so a wrong directory simply brings the prompt back, now
        // proposing what was typed.
        while (!is_file(source)) {
            std::optional<std::string> typed = ui_.disk_prompt(label, source_);
            if (!typed) {
                if (confirm_cancel()) return Step::cancelled;
                // The user backed out of the prompt but did not confirm the cancel. The flag
                // restarts the outer loop, because a plain continue here would only repeat the
                // inner one.
                again = true;
                break;
            }
            source_ = qualify(*typed);
            source = join(source_, lzexpand::compressed_name(file.name));
        }
        if (again) continue;
        // Answering No keeps the installed file and still counts as done, so copying moves on to
        // the next file. An older or missing destination is written without a question.
        if (is_file(dest) && same_day_or_newer(dest, source) &&
            ui_.message(msg_newer_version, message_text(msg_newer_version, dest),
                        Buttons::yes_no) == Answer::no)
            return Step::done;
        const lzexpand::Result r = lzexpand::expand_file(source, dest, file.mode);
        if (r == lzexpand::Result::ok) return Step::done;
        // Damage is the message for every result that is not about memory or the destination.
        Message id = msg_file_damaged;
        std::string text = message_text(msg_file_damaged, source);
        if (r == lzexpand::Result::no_memory) {
            id = msg_copy_memory;
            text = message_text(id);
        } else if (r == lzexpand::Result::cannot_create || r == lzexpand::Result::cannot_write) {
            id = msg_cannot_create;
            text = message_text(id);
        }
        // Cancel must be confirmed as well; a refused confirmation acts like Retry.
        if (ui_.message(id, text, Buttons::retry_cancel) == Answer::cancel && confirm_cancel())
            return Step::cancelled;
    }
}

Step Run::copy_files() {
    ui_.set_line(103, "Copying files...");
    ui_.set_meter_total(int(script_.files.size()));
    ui_.set_meter_position(0);
    for (size_t i = 0; i < script_.files.size(); ++i) {
        ui_.set_line(104, script_.files[i].description);
        // copy_one has no failed result, so anything but done is a cancel.
        if (copy_one(script_.files[i]) != Step::done) return Step::cancelled;
        ui_.set_meter_position(int(i) + 1);
    }
    return Step::done;
}

void Run::write_settings() {
    const std::pair<const std::vector<SettingEntry>*, const char*> files[] = {
        {&script_.win_ini, "WIN.INI"}, {&script_.system_ini, "SYSTEM.INI"}};
    for (const auto& [entries, file] : files) {
        // One flag per file: the remaining entries are still written after a failure, and the user
        // sees at most one message for each file. A failure here does not stop the installation.
        bool failed = false;
        for (const SettingEntry& e : *entries)
            failed |=
                !platform::write_profile_string(e.section.c_str(), e.key.c_str(), e.value.c_str(),
                                                join(env_.windows_dir, file).c_str());
        if (failed)
            ui_.message(msg_settings_failed,
                        message_text(msg_settings_failed, join(env_.windows_dir, file)),
                        Buttons::ok);
    }
}

bool Run::create_group() {
    if (script_.items.empty() && script_.group_title.empty()) return false;
    MenuGroup group;
    // The id comes from the group file's name without its last extension, so "STUDIO.GRP" gives
    // "studio". Without a dot, rfind returns npos and the whole name is used.
    group.id = desktop_id(script_.group_file.empty()
                              ? script_.group_title
                              : script_.group_file.substr(0, script_.group_file.rfind('.')));
    // The id must not be empty: write_menu_group clears the folder named after it, and an empty
    // one would point at the whole applications directory.
    if (group.id.empty()) group.id = "virella";
    group.title = script_.group_title;
    for (const ProgramItem& p : script_.items) {
        // An item has to name a file the script lists, as the entry found is used directly.
        const FileEntry* program = find_file(script_, p.file);
        const std::string dir = resolve_dir(script_, program->dir, where_);
        MenuItem item{p.title, {join(dir, program->name)}, dir, ""};
        if (!p.icon_file.empty()) {
            const FileEntry* icon = find_file(script_, p.icon_file);
            item.icon = join(resolve_dir(script_, icon->dir, where_), icon->name);
        }
        group.items.push_back(std::move(item));
    }
    std::string error;
    return write_menu_group(group, env_.xdg, error);
}

// README.TXT in the installation directory, in any case of its name.
std::string find_readme(const std::string& dir) {
    // The exact spelling wins; the directory is scanned only when it is absent.
    if (is_file(join(dir, "README.TXT"))) return join(dir, "README.TXT");
    std::string found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (text::equal_nocase(e->d_name, "README.TXT")) found = join(dir, e->d_name);
        ::closedir(d);
    }
    return found;
}

// A README takes the place of the closing message, and group_created then plays no part.
void Run::finish(bool group_created) {
    const std::string readme = find_readme(where_.install_path);
    if (!readme.empty()) {
        std::ifstream in(readme, std::ios::binary);
        ui_.show_readme(std::string(std::istreambuf_iterator<char>(in), {}));
        return;
    }
    const Message id = group_created ? msg_group_created : msg_group_failed;
    ui_.message(id, message_text(id), Buttons::ok);
}

void Run::start_program() {
    std::vector<std::string> words = exec_words(script_);
    if (words.empty()) return;
    const FileEntry* program = find_file(script_, words[0]);
    const std::string path = join(resolve_dir(script_, program->dir, where_), program->name);
    // A negative exec_dir means the script gave none. That case, and a number that resolves to
    // nothing, fall back to the installation path.
    std::string dir = script_.exec_dir >= 0 ? resolve_dir(script_, script_.exec_dir, where_) : "";
    if (dir.empty()) dir = where_.install_path;
    if (ui_.message(msg_start_program, message_text(msg_start_program, program->name),
                    Buttons::yes_no) != Answer::yes)
        return;
    // The first word was the program, already turned into path; what remains are its arguments.
    words.erase(words.begin());
    if (!ui_.start_program(path, words, dir))
        ui_.message(msg_cannot_start, message_text(msg_cannot_start, path), Buttons::ok);
}

Outcome Run::go() {
    if (!ui_.load_meter(env_.source_dir)) {
        ui_.message(msg_no_meter, message_text(msg_no_meter), Buttons::ok);
        return Outcome::failed;
    }
    if (!read_script()) return Outcome::failed;
    ui_.set_app_name(script_.app_name);
    where_.windows_dir = env_.windows_dir;
    where_.system_dir = env_.system_dir;
    for (;;) {
        // Each round proposes the script's default again, not the path typed before.
        std::optional<std::string> typed = ui_.welcome(script_.default_dir);
        if (!typed) return Outcome::quit;
        where_.install_path = qualify(*typed);
        if (!enough_space(where_.install_path)) continue;
        ui_.show_progress(true);
        const Step made = create_directories();
        ui_.show_progress(false);
        // A cancel while directories are made also returns to the welcome dialog, and directories
        // made so far stay.
        if (made == Step::done) break;
    }
    ui_.show_progress(true);
    const Step copied = copy_files();
    ui_.show_progress(false);
    if (copied != Step::done) {
        ui_.message(msg_not_installed, message_text(msg_not_installed), Buttons::ok);
        return Outcome::cancelled;
    }
    write_settings();
    finish(create_group());
    start_program();
    return Outcome::installed;
}

} // namespace

Environment Environment::from_system(const std::string& source_dir) {
    Environment env;
    env.source_dir = source_dir;
    env.windows_dir = platform::windows_directory();
    env.system_dir = platform::system_directory();
    env.xdg = XdgDirs::from_environment();
    // The qualified name is needed because the member free_space hides the function inside this
    // class.
    env.free_space = installer::free_space;
    return env;
}

Outcome run_install(const Environment& env, InstallUi& ui) {
    return Run(env, ui).go();
}

} // namespace installer

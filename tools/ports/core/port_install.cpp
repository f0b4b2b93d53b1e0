/*
 * Installs and removes port drivers, which means a file in the driver folder and a line in the
 * settings file. install_driver copies the file first and writes the line only if that was copied
 * or deliberately kept, so a failed copy adds no line. Removal is two separate calls, remove_line
 * and delete_driver_file. Questions and copy errors go through PortsUi, while the smaller steps
 * hand their reason back in why.
 */
#include "port_install.h"

#include "lzexpand/lzexpand.h"
#include "platform/module.h"
#include "platform/profile.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace pxports {

namespace {

bool is_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string join(const std::string& dir, const std::string& name) {
    // An empty folder leaves the name relative to the current directory, and a folder that ends in
    // a slash gets no second one.
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string refused_key(const std::string& key) {
    return "The driver name \"" + key + "\" is not a plain file name.";
}

// The source file for a driver in dir: its compressed name, else its own name.
std::string source_of(const std::string& dir, const std::string& key) {
    std::string found = find_file(dir, lzexpand::compressed_name(key));
    if (found.empty()) found = find_file(dir, key);
    return found;
}

} // namespace

std::string find_file(const std::string& dir, const std::string& name) {
    // Keeps the search inside dir: a name that carries a path finds nothing.
    if (!platform::is_bare_file_name(name)) return {};
    const std::string exact = join(dir, name);
    // The exact spelling wins over any other match, and saves reading the folder.
    if (is_file(exact)) return exact;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (const dirent* e = ::readdir(d)) {
        // Folders and names may differ in case on disk, so "pxports.inf" serves for "PXPORTS.INF".
        // A directory of that name is passed over.
        if (strcasecmp(e->d_name, name.c_str()) == 0 && is_file(join(dir, e->d_name))) {
            found = join(dir, e->d_name);
            break;
        }
    }
    ::closedir(d);
    return found;
}

CopyResult copy_driver(Session& session, const DriverEntry& entry, PortsUi& ui) {
    const std::string packed = lzexpand::compressed_name(entry.key);
    std::string source = source_of(session.source_dir, entry.key);
    // Asks again until a folder holds the driver or the person gives up. A refusal at the prompt
    // leaves the driver folder untouched.
    while (source.empty()) {
        ui.error("Can't Open " + join(session.source_dir, packed) +
                 ". Enter the Directory where the port drivers are.");
        std::optional<std::string> dir = ui.ask_directory(session.source_dir, packed);
        if (!dir) return CopyResult::abandoned;
        // Stored in the session, so the new folder stays in use after this call, even if the copy
        // later fails.
        session.source_dir = *dir;
        source = source_of(session.source_dir, entry.key);
    }
    const std::string dest = join(session.driver_dir, entry.key);
    // The question comes up only when the file exists, and a no is not an error: kept lets
    // install_driver go on to the settings line.
    if (is_file(dest) && !ui.ask("The Driver, " + entry.key +
                                 ", is already installed in your WINDOWS\\SYSTEM directory. "
                                 "Replace it ?"))
        return CopyResult::kept;
    std::error_code ec;
    // The error code form does not throw for a folder that can't be made; the copy into it then
    // fails and is reported below.
    std::filesystem::create_directories(session.driver_dir, ec);
    const lzexpand::Result r = lzexpand::expand_file(source, dest, 0755);
    if (r != lzexpand::Result::ok) {
        ui.error("Couldn't install the Driver " + entry.key + " from " + source + ": " +
                 lzexpand::result_text(r) + ".");
        return CopyResult::failed;
    }
    return CopyResult::copied;
}

bool write_line(const std::string& key, const PortValues& values, std::string& why) {
    // Checked here as well as by callers, because the key goes into the settings file as a name.
    if (!platform::is_bare_file_name(key)) {
        why = refused_key(key);
        return false;
    }
    const std::string line = format_port_line(values);
    if (!platform::write_profile_string(ports_section, key.c_str(), line.c_str(), settings_file)) {
        why = "Couldn't write " + platform::profile_path(settings_file) + ".";
        return false;
    }
    return true;
}

InstallResult install_driver(Session& session, DriverEntry& entry, const PortValues& values,
                             PortsUi& ui) {
    const CopyResult copied = copy_driver(session, entry, ui);
    if (copied == CopyResult::abandoned) return InstallResult::abandoned;
    if (copied == CopyResult::failed) return InstallResult::failed;
    std::string why;
    if (!write_line(entry.key, values, why)) {
        ui.error(why);
        return InstallResult::failed;
    }
    // The entry changes only after the line is written, so on failure the table still shows the
    // earlier state.
    entry.values = values;
    entry.installed = true;
    return InstallResult::written;
}

bool remove_line(Session& session, const std::string& key, std::string& why) {
    if (!platform::is_bare_file_name(key)) {
        why = refused_key(key);
        return false;
    }
    // A null value deletes the key's line instead of writing one.
    if (!platform::write_profile_string(ports_section, key.c_str(), nullptr, settings_file)) {
        why = "Couldn't write " + platform::profile_path(settings_file) + ".";
        return false;
    }
    // The key may be absent from the table, for example when no folder was read. The entry keeps
    // its numbers and stays on offer.
    if (DriverEntry* e = session.table.by_key(key)) e->installed = false;
    return true;
}

bool delete_driver_file(const Session& session, const std::string& key, std::string& why) {
    if (!platform::is_bare_file_name(key)) {
        why = refused_key(key);
        return false;
    }
    const std::string path = join(session.driver_dir, key);
    // A file that is already gone counts as deleted, so repeating the call succeeds.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        why = "Couldn't delete " + path + ": " + std::strerror(errno) + ".";
        return false;
    }
    return true;
}

} // namespace pxports

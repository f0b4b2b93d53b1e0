/*
 * Holds the wording of Install's messages and fills in their fields. message_text fetches the raw
 * text by its id and replaces the fields from left to right with arguments the caller has already
 * turned into strings, so no printf call is involved.
 */
#include "messages.h"

#include <utility>

namespace installer {

namespace {

// Every Message has a case here; a new one without a case would show an empty box.
const char* raw_text(Message id) {
    switch (id) {
    case msg_no_meter:
        // The file name is spelled out here and must stay the same as meter_library.
        return "Install cannot find the libmeter.so file.\nPlease verify the distribution "
               "diskette.";
    case msg_no_memory:
        return "Insufficient memory to run Install.\nClose some applications and try again.";
    case msg_file_missing:
        return "The %s file cannot be found.\nPlease verify the distribution diskette.";
    case msg_disk_space:
        // The fields are, in order, the mount point, the free space and the space needed; callers
        // must pass them that way.
        return "Drive %s: contains %ldK of free disk space.\nInstall requires a minimum of "
               "%ldK.\nPlease select another drive.";
    case msg_no_directory:
        return "The %s directory cannot be created.\nEnter another directory or try another "
               "drive.";
    case msg_confirm_cancel:
        return "Install has not completed installing the software.\nAre you sure you want to "
               "cancel?";
    case msg_not_installed:
        return "The software has not been successfully installed.\nYou must run Install again "
               "before using the software.";
    case msg_group_created:
        return "Install has installed the software successfully\nand added the application(s) to "
               "the Program Manager.";
    case msg_group_failed:
        return "Install has installed the software successfully\nbut could not add the "
               "application(s) to the Program Manager.";
    case msg_copy_memory:
        return "Insufficient memory to copy file.\nClose another application or cancel Install.";
    case msg_cannot_create:
        return "Cannot create destination file.\nTry again or cancel Install.";
    case msg_newer_version:
        return "A newer or current version of %s is already installed.\nOverwrite it anyway ?";
    case msg_script_refused:
        return "The INSTALL.INF file cannot be used:\n%s.\nPlease verify the distribution "
               "diskette.";
    case msg_script_too_large:
        return "The INSTALL.INF file is larger than %ld bytes.\nPlease verify the distribution "
               "diskette.";
    case msg_file_damaged:
        return "The %s file is damaged or incomplete.\nTry again or cancel Install.";
    case msg_settings_failed:
        return "The %s file cannot be written.";
    case msg_start_program:
        return "Do you want to start %s now?";
    case msg_cannot_start:
        return "%s cannot be started.";
    }
    return "";
}

} // namespace

std::string message_text(Message id, const std::string& a, const std::string& b,
                         const std::string& c) {
    const std::string args[] = {a, b, c};
    const std::string raw = raw_text(id);
    std::string out;
    // Counts the fields filled so far. Only the raw text is scanned, so a '%' inside an argument,
    // such as a path, is copied as it is.
    size_t next = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out += raw[i];
            continue;
        }
        // Each '%' in a text is taken as a field, of three characters for %ld and two otherwise.
        // With "/" and "100", "Drive %s: contains %ldK" becomes "Drive /: contains 100K".
        const size_t len = raw.compare(i, 3, "%ld") == 0 ? 3 : 2;
        // A fourth field would find no argument and comes out empty.
        out += next < 3 ? args[next++] : std::string();
        // One less than the length, because the loop adds the last step itself.
        i += len - 1;
    }
    return out;
}

} // namespace installer

// Install's string table, and the printf-style texts filled in from it.
#pragma once
#include <string>

namespace installer {

enum Message : int {
    msg_no_meter = 1000,
    msg_no_memory = 1001,
    msg_file_missing = 1002,
    msg_disk_space = 1003,
    msg_no_directory = 1004,
    msg_confirm_cancel = 1005,
    msg_not_installed = 1006,
    msg_group_created = 1009,
    msg_group_failed = 1010,
    msg_copy_memory = 1011,
    msg_cannot_create = 1012,
    msg_newer_version = 1017,
    // Reports that a sound installation needs beyond the original table.
    msg_script_refused = 1020,
    msg_script_too_large = 1021,
    msg_file_damaged = 1022,
    msg_settings_failed = 1023,
    msg_start_program = 1024,
    msg_cannot_start = 1025,
};

// The caption of every message box.
constexpr const char* message_caption = "Install";

// The text of a message with its %-fields filled from the arguments in order: %s takes a
// string, %ld a number.
std::string message_text(Message id, const std::string& a = "", const std::string& b = "",
                         const std::string& c = "");

// The file the progress meter lives in, beside the installer.
constexpr const char* meter_library = "libmeter.so";

} // namespace installer

// The sequencer's string table: message numbers and their texts.
#pragma once
#include <string>

namespace virella {

enum ShellMessage : int {
    msg_write_problem = 2,
    msg_read_problem = 4,
    msg_cant_load_font = 6,
    msg_windows_mode = 19,
    msg_video_driver = 48,
    msg_save_changes = 67,
    msg_kill_tempo_map = 70,
    msg_internal_error = 71,
    msg_out_of_memory = 72,
    msg_file_error = 73,
    msg_replace_existing = 74,
    msg_save_layout = 77,
    msg_open_layout = 78,
    msg_save_song = 82,
    msg_no_help = 84,
};

// The text of message n (at most 79 characters); empty for a number the table does not hold.
std::string shell_message_text(int number);

} // namespace virella

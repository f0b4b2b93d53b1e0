// The sequencer core's messages of the string table, by number, with their texts.
#pragma once
#include <cstdint>
#include <string_view>

namespace virella {

enum class Msg : uint16_t {
    none = 0,
    note_too_high = 1,
    write_problem = 2,
    not_midi_file = 3,
    read_problem = 4,
    not_song_file = 7,
    cant_delete_hole = 14,
    too_many_events = 15,
    cant_fit_tempo = 16,
    out_of_range = 17,
    invalid_entry = 23,
    map_full = 25,
    conductor_full = 27,
    unsupported_midi = 34,
    smpte_unsupported = 35,
    extra_tracks = 36,
    bad_controller_name = 39,
    bar_defined = 40,
    cant_shift_ahead = 41,
    cant_open = 42,
    nothing_to_paste = 47,
    no_notes = 49,
    nothing_copied = 68,
    out_of_memory = 72,
    file_error = 73, // title of the file-error box; its text is "%s: %s"
    export_failed = 85,
    // Our own messages, past the end of the string table.
    note_too_low = 101,
};

std::string_view message_text(Msg msg);

} // namespace virella

// The sequencer core's messages of the string table, by number, with their texts.
#pragma once
#include <cstdint>
#include <string_view>

namespace virella {

enum class Msg : uint16_t {
    none = 0,
    write_problem = 2,
    not_midi_file = 3,
    read_problem = 4,
    not_song_file = 7,
    too_many_events = 15,
    cant_fit_tempo = 16,
    out_of_range = 17,
    map_full = 25,
    conductor_full = 27,
    unsupported_midi = 34,
    smpte_unsupported = 35,
    extra_tracks = 36,
    bar_defined = 40,
    cant_open = 42,
    no_notes = 49,
    out_of_memory = 72,
    file_error = 73, // title of the file-error box; its text is "%s: %s"
    export_failed = 85,
};

std::string_view message_text(Msg msg);

} // namespace virella

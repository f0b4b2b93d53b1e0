#include "model/messages.h"

namespace virella {

std::string_view message_text(Msg msg) {
    switch (msg) {
    case Msg::none:
        return "";
    case Msg::write_problem:
        return "Problem writing to file. Disk may be full.";
    case Msg::not_midi_file:
        return "Not a MIDI FILE or file is currupted.";
    case Msg::read_problem:
        return "Problem reading file.";
    case Msg::not_song_file:
        return "Not a valid song file.";
    case Msg::too_many_events:
        return "Too many events.";
    case Msg::cant_fit_tempo:
        return "Can't fit tempo in that time.";
    case Msg::out_of_range:
        return "Out of Range.";
    case Msg::map_full:
        return "Map is full.";
    case Msg::conductor_full:
        return "Conductor is full.";
    case Msg::unsupported_midi:
        return "Unsupported Midi file format";
    case Msg::smpte_unsupported:
        return "SMPTE is not supported";
    case Msg::extra_tracks:
        return "Extra tracks are being ignored";
    case Msg::bar_defined:
        return "That bar has been defined.";
    case Msg::cant_open:
        return "Can't Open File";
    case Msg::no_notes:
        return "No notes available for determining tempo.";
    case Msg::out_of_memory:
        return "Out of Memory";
    case Msg::file_error:
        return "File Error";
    case Msg::export_failed:
        return "Error writing to disk. File not successfully saved.";
    }
    return "";
}

} // namespace virella

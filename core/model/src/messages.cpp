/*
 * Turns a Msg result code into its English text. Operations such as add_meter and tap_tempo return
 * a code, with Msg::none for success, and the wording is looked up here in a single switch. The
 * lookup keeps no state, so it can be called at any time and in any order.
 */
#include "model/messages.h"

namespace virella {

// The view points at a string literal, which lives as long as the program, so a caller may keep it
// without copying. Msg::none gives an empty view.
std::string_view message_text(Msg msg) {
    switch (msg) {
    case Msg::none:
        return "";
    case Msg::note_too_high:
        return "Found note too high to transpose. Data not affected.";
    case Msg::write_problem:
        return "Problem writing to file. Disk may be full.";
    case Msg::not_midi_file:
        return "Not a MIDI FILE or file is currupted.";
    case Msg::read_problem:
        return "Problem reading file.";
    case Msg::not_song_file:
        return "Not a valid song file.";
    case Msg::cant_delete_hole:
        return "Can't delete hole when more than one region is defined";
    case Msg::too_many_events:
        return "Too many events.";
    case Msg::cant_fit_tempo:
        return "Can't fit tempo in that time.";
    case Msg::out_of_range:
        return "Out of Range.";
    case Msg::invalid_entry:
        return "Invalid Entry.";
    case Msg::bad_controller_name:
        return "Bad controller name.";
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
    case Msg::cant_shift_ahead:
        return "Can't shift ahead of beginning.";
    case Msg::cant_open:
        return "Can't Open File";
    case Msg::nothing_to_paste:
        return "Nothing to Paste.";
    case Msg::no_notes:
        return "No notes available for determining tempo.";
    case Msg::nothing_copied:
        return "Warning, nothing was copied. Check the Event Filter for proper setting. ";
    case Msg::out_of_memory:
        return "Out of Memory";
    case Msg::file_error:
        return "File Error";
    case Msg::export_failed:
        return "Error writing to disk. File not successfully saved.";
    case Msg::note_too_low:
        return "Found note too low to transpose. Data not affected.";
    }
    // Reached only by a value with no case above, such as an integer cast to Msg, which then reads
    // like Msg::none. Because there is no default label, a compiler can warn when a new enumerator
    // lacks its case.
    return "";
}

} // namespace virella

/*
 * Finds the text for a message number, first in the shell's own table and then among the core's
 * messages. Where both hold a number, the shell's text wins. Texts come back as stored, with any
 * %s still in place for the caller to fill, as Frame::report does when it has an argument.
 */
#include "shell_messages.h"

#include "model/messages.h"

#include <map>

namespace virella {

std::string shell_message_text(int number) {
    // Built at the first call and kept for the rest of the run. The values point at string
    // literals, which live as long as the program.
    static const std::map<int, const char*> texts = {
        {2, "Problem writing to file. Disk may be full."},
        {3, "Not a MIDI FILE or file is currupted."},
        {4, "Problem reading file."},
        {6, "Can't load font file: %s"},
        {7, "Not a valid song file."},
        {12, "Setup file is wrong version. Save new Setup."},
        {15, "Too many events."},
        {16, "Can't fit tempo in that time."},
        {17, "Out of Range."},
        {19, "Virella must run in Standard Mode or Enhanced Mode Windows."},
        {22, "Only one track can be selected."},
        {23, "Invalid Entry."},
        {25, "Map is full."},
        {27, "Conductor is full."},
        {34, "Unsupported Midi file format"},
        {35, "SMPTE is not supported"},
        {40, "That bar has been defined."},
        {42, "Can't Open File"},
        {48, "Virella does not support the current video driver."},
        {49, "No notes available for determining tempo."},
        {67, "Save Changes?"},
        {70, "Warning, this command will erase all tempo change events. Do you wish to "
             "continue?"},
        {71, "Virella Internal Error"},
        {72, "Out of Memory"},
        {73, "File Error"},
        {74, "Replace existing %s"},
        {75, "Write Conguration File"},
        {76, "Open Configuration File"},
        {77, "Save Screen Layout"},
        {78, "Open Layout File"},
        {79, "Save Mute Map"},
        {80, "Open Mute Map File"},
        {82, "Save Song or MIDI File"},
        {84, "Help not available for that menu item."},
        {85, "Error writing to disk. File not successfully saved."},
    };
    // The numbers have gaps: 5 has no entry, so find returns end() and the number goes on to
    // message_text as Msg(5).
    auto it = texts.find(number);
    if (it != texts.end()) return std::string(it->second);
    // The core's messages (the edit commands' among them) share the numbers.
    return std::string(message_text(Msg(number)));
}

} // namespace virella

/*
 * Flips the MIDI echo and overdub options and reports their state for menu check marks.
 */
#include "dialogs/options_toggles.h"

#include <midiplx/types.h>

namespace virella {

// The new state is the opposite of the manager's, not of the song's. If the manager is off while
// the song already stores 1, the result is 1 and the song is not marked changed.
uint16_t toggle_midi_echo(Song& song, ManagerSettings& manager) {
    const uint16_t on = manager.info(MS_THRU) == 0 ? 1 : 0;
    if (song.songinfo.echo != on) song.changed = true;
    song.songinfo.echo = on;
    manager.set_flags(MS_THRU, on);
    return on;
}

bool midi_echo_checked(ManagerSettings& manager) {
    return manager.info(MS_THRU) != 0;
}

uint16_t toggle_overdub(Song& song) {
    song.songinfo.overdub = song.songinfo.overdub ? 0 : 1;
    song.changed = true;
    return song.songinfo.overdub;
}

bool overdub_checked(const Song& song) {
    return song.songinfo.overdub != 0;
}

} // namespace virella

// The two Options toggles the menu calls and the state of their check marks.
#pragma once
#include "dialogs/manager_settings.h"

#include "model/song.h"

namespace virella {

// Midi Echo (command 603): inverts the manager's echo flag, keeps the new state in the song
// settings and sends it. Returns the new state.
uint16_t toggle_midi_echo(Song& song, ManagerSettings& manager);
bool midi_echo_checked(ManagerSettings& manager);

// Overdub (command 604): inverts the song's overdub setting. Returns the new state.
uint16_t toggle_overdub(Song& song);
bool overdub_checked(const Song& song);

} // namespace virella

// Headless play: a song file or Standard MIDI File played through the manager to its end, the
// position shown as it goes, Ctrl+C stopping it cleanly (the manager ends every sounding note).
// Needs no display.
#pragma once
#include "engine/manager_link.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace virella {

struct PlayOptions {
    std::string file;
    // Every track to this output port (0-based, as the manager numbers its ports); -1 keeps
    // each track's own port.
    int port = -1;
    bool show_position = true;
    // Renders the song into this WAV file with the built-in synthesizer instead of playing it
    // on the manager's ports (a manager of this run's own is started for it).
    std::string wav;
    // Called with the song position at every position notice (for tests and front ends).
    std::function<void(uint32_t ticks)> progress;
};

// Exit codes of play_song.
enum PlayExit : int {
    play_done = 0,          // played to its end
    play_bad_file = 1,      // the file could not be read; its messages were shown
    play_bad_port = 2,      // --port names no output port of the manager
    play_no_manager = 3,    // the manager could not be opened, did not start or went away
    play_no_port = 4,       // no output port can take the song (or none rendered the WAV)
    play_interrupted = 130, // stopped by Ctrl+C (SIGINT) or SIGTERM
};

// Plays through libmidiplx. Messages and the position ("bar:beat:tick  hh:mm:ss:ff") go to err.
int play_song(const PlayOptions& options, std::ostream& err);
// The same through any manager link.
int play_song(const PlayOptions& options, ManagerLink& link, std::ostream& err);

} // namespace virella

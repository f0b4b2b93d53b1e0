// The headless conversion between song files and Standard MIDI Files.
#pragma once
#include "command_line.h"
#include "model/song.h"

#include <ostream>

namespace virella {

// Reads cl.input, writes cl.output, each a Standard MIDI File when its name says so
// (is_midi_file_name) and a song file otherwise; the system's messages go to err. Returns the
// exit code. Running out of memory is message 72 and a failure, never an abort.
// The two halves of it, shared with --apply: false (with the messages written) on failure.
bool read_input(Song& song, const CommandLine& cl, std::ostream& err);
bool write_output(const Song& song, const CommandLine& cl, std::ostream& err);

int run_convert(const CommandLine& cl, std::ostream& err);

} // namespace virella

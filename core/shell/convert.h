// The headless conversion between song files and Standard MIDI Files.
#pragma once
#include "command_line.h"

#include <ostream>

namespace virella {

// Reads cl.input, writes cl.output, each a Standard MIDI File when its name says so
// (is_midi_file_name) and a song file otherwise; the system's messages go to err. Returns the
// exit code. Running out of memory is message 72 and a failure, never an abort.
int run_convert(const CommandLine& cl, std::ostream& err);

} // namespace virella

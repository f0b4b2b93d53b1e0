// The headless conversion between song files and Standard MIDI Files.
#pragma once
#include "command_line.h"

#include <ostream>

namespace virella {

// True when the upper-cased name contains ".MID".
bool is_midi_file_name(const std::string& name);

// Reads cl.input, writes cl.output; the system's messages go to err. Returns the exit code.
int run_convert(const CommandLine& cl, std::ostream& err);

} // namespace virella

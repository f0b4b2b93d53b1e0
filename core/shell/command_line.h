// The sequencer's command line: the headless conversion, or the window program with an
// optional song file.
#pragma once
#include "files/smf.h"

#include <string>
#include <vector>

namespace virella {

struct CommandLine {
    enum class Mode { window, convert, play, help, error } mode = Mode::window;
    std::string input;  // --convert IN, --play FILE, or the song file of the window program
    std::string output; // --convert OUT
    int port = -1;      // --play --port N: every track to output port N
    std::string wav;    // --play --wav OUT.wav: rendered by the built-in synthesizer
    ImportOptions import;
    ExportOptions exports;
    std::string error; // what was wrong with the arguments
};

CommandLine parse_command_line(const std::vector<std::string>& args);
std::string usage_text();

} // namespace virella

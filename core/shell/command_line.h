// The sequencer's command line: the headless conversion, or the window program with an
// optional song file.
#pragma once
#include "files/smf.h"

#include <string>
#include <vector>

namespace virella {

struct CommandLine {
    enum class Mode { window, convert, help, error } mode = Mode::window;
    std::string input;  // --convert IN, or the song file given to the window program
    std::string output; // --convert OUT
    ImportOptions import;
    ExportOptions exports;
    std::string error; // what was wrong with the arguments
};

CommandLine parse_command_line(const std::vector<std::string>& args);
std::string usage_text();

} // namespace virella

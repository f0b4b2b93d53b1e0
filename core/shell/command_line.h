// The sequencer's command line: the headless conversion, or the window program with an
// optional song file.
#pragma once
#include "files/smf.h"

#include <string>
#include <vector>

namespace virella {

struct CommandLine {
    enum class Mode { window, convert, play, apply, help, error } mode = Mode::window;
    std::string input;  // --convert/--apply IN, --play FILE, or the window program's song file
    std::string output; // --convert/--apply OUT
    int port = -1;      // --play --port N: every track to output port N
    std::string wav;    // --play --wav OUT.wav: rendered by the built-in synthesizer
    ImportOptions import;
    ExportOptions exports;
    std::vector<std::string> apply;   // each --apply "OPERATION FIELD=VALUE ...", in order
    std::vector<std::string> tracks;  // each --tracks 1,3-5
    std::vector<std::string> regions; // each --region BAR:BEAT:TICK-BAR:BEAT:TICK
    std::string filter;               // --filter "kind=notes velocity>100"
    std::string error;                // what was wrong with the arguments
};

CommandLine parse_command_line(const std::vector<std::string>& args);
std::string usage_text();

} // namespace virella

// virella: the sequencer. With --convert or --play it runs without a display and never opens
// one.
#include "command_line.h"
#include "convert.h"
#include "engine/play.h"

#include <iostream>

int main(int argc, char** argv) {
    using virella::CommandLine;
    const CommandLine cl =
        virella::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    switch (cl.mode) {
    case CommandLine::Mode::convert:
        return virella::run_convert(cl, std::cerr);
    case CommandLine::Mode::play: {
        virella::PlayOptions options;
        options.file = cl.input;
        options.port = cl.port;
        options.wav = cl.wav;
        return virella::play_song(options, std::cerr);
    }
    case CommandLine::Mode::help:
        std::cout << virella::usage_text();
        return 0;
    case CommandLine::Mode::error:
        std::cerr << "virella: " << cl.error << '\n' << virella::usage_text();
        return 2;
    case CommandLine::Mode::window:
        break;
    }
    std::cerr << "virella: this build has no window program; use --convert IN OUT or --play FILE\n";
    return 2;
}

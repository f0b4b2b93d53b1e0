// engine_play FILE [--port N]: the headless player alone, for the end-to-end tests.
#include "engine/play.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    virella::PlayOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc)
            options.port = std::atoi(argv[++i]);
        else
            options.file = arg;
    }
    if (options.file.empty()) {
        std::cerr << "usage: engine_play FILE [--port N]\n";
        return 2;
    }
    return virella::play_song(options, std::cerr);
}

// virella: the sequencer. With --convert, --apply or --play it runs without a display and never
// opens one; the window program is a library loaded only when the window opens.
#include "apply.h"
#include "command_line.h"
#include "convert.h"
#include "engine/play.h"

#include <dlfcn.h>
#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

using WindowMain = int (*)(int, char**, const char*);

// libvirella_window.so beside the program's library directories, or where VIRELLA_WINDOW_LIB
// names it.
void* load_window_library(std::string& why) {
    std::vector<std::string> candidates;
    if (const char* lib = std::getenv("VIRELLA_WINDOW_LIB"); lib && *lib) candidates.push_back(lib);
    std::error_code ec;
    const auto exe_dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    std::stringstream dirs(VIRELLA_WINDOW_DIRS);
    for (std::string rel; std::getline(dirs, rel, ':');)
        candidates.push_back((exe_dir / rel / "libvirella_window.so").lexically_normal());
    for (const std::string& path : candidates) {
        if (!std::filesystem::exists(path)) continue;
        // Lazy binding: the window and its toolkit resolve each function at its first call,
        // not all of them before the first frame; a missing library still fails here.
        if (void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL)) return handle;
        why = dlerror();
    }
    if (why.empty()) why = "libvirella_window.so was not found";
    return nullptr;
}

// Reads the system's font configuration (fontconfig's FcInit: every configuration file and
// font cache) on another core. The window's toolkit would read it at its first font; on its
// own it takes about as long as loading the window library, so the two go side by side.
std::thread read_font_configuration() {
    return std::thread([] { FcInit(); });
}

int run_window(int argc, char** argv, const std::string& song) {
    std::thread fonts = read_font_configuration();
    std::string why;
    void* lib = load_window_library(why);
    fonts.join();
    auto entry = lib ? reinterpret_cast<WindowMain>(dlsym(lib, "virella_window_main")) : nullptr;
    if (!entry) {
        std::cerr << "virella: the window program cannot be loaded: " << why << '\n'
                  << "use --convert IN OUT or --play FILE without it\n";
        return 2;
    }
    return entry(argc, argv, song.empty() ? nullptr : song.c_str());
}

} // namespace

int main(int argc, char** argv) {
    using virella::CommandLine;
    const CommandLine cl =
        virella::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    switch (cl.mode) {
    case CommandLine::Mode::convert:
        return virella::run_convert(cl, std::cerr);
    case CommandLine::Mode::apply:
        return virella::run_apply(cl, std::cerr);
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
    return run_window(argc, argv, cl.input);
}

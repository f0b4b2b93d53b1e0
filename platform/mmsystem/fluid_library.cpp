#include "fluid_library.h"

#include <dlfcn.h>

#include <filesystem>

namespace mmsystem {
namespace {

constexpr const char* module_name = "mmsystem_fluid.so";
constexpr const char* entry_name = "virella_fluid_library";

struct Loaded {
    const FluidLibrary* functions = nullptr;
    std::string why;
};

// The module lies beside this library, in the build tree and installed alike.
Loaded load() {
    Loaded l;
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&fluid_library), &self) || !self.dli_fname) {
        l.why = "the multimedia library cannot find its own directory";
        return l;
    }
    const std::string path =
        (std::filesystem::path(self.dli_fname).parent_path() / module_name).string();
    // Never closed: FluidSynth's own threads may outlive any one synthesizer.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        l.why = error ? error : path + " cannot be loaded";
        return l;
    }
    using Entry = const FluidLibrary* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, entry_name));
    l.functions = entry ? entry() : nullptr;
    if (!l.functions) l.why = path + " has no " + entry_name;
    return l;
}

} // namespace

const FluidLibrary* fluid_library(std::string& why) {
    static const Loaded loaded = load();
    if (!loaded.functions) why = loaded.why;
    return loaded.functions;
}

} // namespace mmsystem

#include "fluid_library.h"

#include <dlfcn.h>

#include <mutex>

namespace mmsystem {
namespace {

// The run-time name first; the development link as a fallback.
constexpr const char* library_names[] = {"libfluidsynth.so.3", "libfluidsynth.so"};

struct Loaded {
    FluidLibrary functions;
    bool ok = false;
    std::string why;
};

Loaded load() {
    Loaded l;
    void* handle = nullptr;
    for (const char* name : library_names)
        if ((handle = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
    if (!handle) {
        const char* error = dlerror();
        l.why = error ? error : "FluidSynth cannot be loaded";
        return l;
    }
    // Never closed: FluidSynth's own threads may outlive any one synthesizer.
#define VIRELLA_FLUID_BIND(name)                                                                   \
    l.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                  \
    if (!l.functions.name) {                                                                       \
        l.why = "FluidSynth has no " #name;                                                        \
        return l;                                                                                  \
    }
    VIRELLA_FLUID_FUNCTIONS(VIRELLA_FLUID_BIND)
#undef VIRELLA_FLUID_BIND
    l.ok = true;
    return l;
}

} // namespace

const FluidLibrary* fluid_library(std::string& why) {
    static const Loaded loaded = load();
    if (!loaded.ok) why = loaded.why;
    return loaded.ok ? &loaded.functions : nullptr;
}

} // namespace mmsystem

// The module that links FluidSynth: mmsystem.so loads it beside itself when the built-in
// synthesizer first opens, and takes FluidSynth's functions from its one entry point.
#include "fluid_library.h"

extern "C" __attribute__((visibility("default"))) const mmsystem::FluidLibrary*
virella_fluid_library() {
    static const mmsystem::FluidLibrary functions = [] {
        mmsystem::FluidLibrary f;
#define VIRELLA_FLUID_TAKE(name) f.name = &::name;
        VIRELLA_FLUID_FUNCTIONS(VIRELLA_FLUID_TAKE)
#undef VIRELLA_FLUID_TAKE
        return f;
    }();
    return &functions;
}

// FluidSynth, loaded when the built-in synthesizer first opens. A process that never plays
// through it (the manager service driving an interface model, a program that only lists the
// devices) does not pay for loading FluidSynth and the audio libraries it pulls in.
#pragma once
#include <fluidsynth.h>

#include <string>

namespace mmsystem {

#define VIRELLA_FLUID_FUNCTIONS(F)                                                                 \
    F(new_fluid_settings)                                                                          \
    F(delete_fluid_settings)                                                                       \
    F(fluid_settings_setnum)                                                                       \
    F(fluid_settings_setstr)                                                                       \
    F(fluid_set_log_function)                                                                      \
    F(new_fluid_synth)                                                                             \
    F(delete_fluid_synth)                                                                          \
    F(fluid_synth_sfload)                                                                          \
    F(new_fluid_audio_driver)                                                                      \
    F(delete_fluid_audio_driver)                                                                   \
    F(fluid_synth_write_s16)                                                                       \
    F(fluid_synth_noteon)                                                                          \
    F(fluid_synth_noteoff)                                                                         \
    F(fluid_synth_key_pressure)                                                                    \
    F(fluid_synth_cc)                                                                              \
    F(fluid_synth_program_change)                                                                  \
    F(fluid_synth_channel_pressure)                                                                \
    F(fluid_synth_pitch_bend)                                                                      \
    F(fluid_synth_system_reset)                                                                    \
    F(fluid_synth_all_notes_off)                                                                   \
    F(fluid_synth_sysex)

struct FluidLibrary {
#define VIRELLA_FLUID_POINTER(name) decltype(&::name) name = nullptr;
    VIRELLA_FLUID_FUNCTIONS(VIRELLA_FLUID_POINTER)
#undef VIRELLA_FLUID_POINTER
};

// Loaded once (from mmsystem_fluid.so, which links FluidSynth) and kept for the life of the
// process; null when it cannot be, with the reason.
const FluidLibrary* fluid_library(std::string& why);

} // namespace mmsystem

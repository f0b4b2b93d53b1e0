// FluidSynth is loaded only when the built-in synthesizer opens: listing the devices, or a
// process that plays through other devices, does not map it.
#include "mm_fixture.h"

#include <fstream>

namespace {

bool fluidsynth_mapped() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("libfluidsynth") != std::string::npos) return true;
    return false;
}

// In a fresh process (the test program started again for this test alone): 0 when FluidSynth
// was mapped neither at start nor after listing, and was once the synthesizer opened.
int load_steps(const std::string& wave) {
    if (fluidsynth_mapped()) return 2;
    platform::write_profile_string(mmsystem::settings_section, "Synthesizer", "1",
                                   mmsystem::settings_file);
    platform::write_profile_string(mmsystem::settings_section, "SynthWave", wave.c_str(),
                                   mmsystem::settings_file);
    MIDIOUTCAPS caps{};
    if (!mmsystem::refresh_devices() || midiOutGetNumDevs() < 1 ||
        midiOutGetDevCaps(0, &caps, sizeof caps) != MMSYSERR_NOERROR ||
        std::string(caps.name) != mmsystem::synth_name)
        return 5;
    if (fluidsynth_mapped()) return 3;
    HMIDIOUT out = nullptr;
    if (midiOutOpen(&out, 0, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return 6;
    const bool mapped = fluidsynth_mapped();
    const bool played = midiOutShortMsg(out, 0x407F90) == MMSYSERR_NOERROR;
    if (midiOutClose(out) != MMSYSERR_NOERROR || !played) return 7;
    return mapped ? 0 : 4;
}

class LazySynthTest : public drivers_test::MmFixture {};

TEST_F(LazySynthTest, FluidSynthIsLoadedWhenTheSynthesizerOpensNotBefore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string wave = (home / "lazy.wav").string();
    // 2: mapped at start, 3: mapped by listing, 4: not mapped by opening.
    EXPECT_EXIT(std::_Exit(load_steps(wave)), testing::ExitedWithCode(0), "");
}

} // namespace

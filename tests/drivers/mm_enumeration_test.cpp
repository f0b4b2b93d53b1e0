// The device enumeration functions bound by name from mmsystem.so, as the preferences program
// lists the devices it offers to exclude.
#include "mm_fixture.h"

#include "platform/module.h"

namespace {

using GetNumDevs = uint32_t (*)();
using GetOutCaps = MMRESULT (*)(uint32_t, MIDIOUTCAPS*, uint32_t);
using GetInCaps = MMRESULT (*)(uint32_t, MIDIINCAPS*, uint32_t);

class MmEnumerationTest : public drivers_test::MmFixture {};

TEST_F(MmEnumerationTest, BoundByNameTheyListTheDevicesInOrder) {
    mmsystem::add_virtual_output("Port A Out");
    mmsystem::add_virtual_output("Port B Out");
    mmsystem::add_virtual_input("Port A In");
    // The ports added above have to be in the lists before the counts are read. The expected
    // counts also hold only if the module loaded by name below shares its device list with these
    // direct calls.
    ASSERT_TRUE(mmsystem::refresh_devices());
    std::string error;
    platform::ModuleHandle module = platform::load_module("mmsystem.so", &error);
    ASSERT_NE(module, nullptr) << error;
    auto out_count =
        reinterpret_cast<GetNumDevs>(platform::module_symbol(module, "midiOutGetNumDevs"));
    auto out_caps =
        reinterpret_cast<GetOutCaps>(platform::module_symbol(module, "midiOutGetDevCaps"));
    auto in_count =
        reinterpret_cast<GetNumDevs>(platform::module_symbol(module, "midiInGetNumDevs"));
    auto in_caps = reinterpret_cast<GetInCaps>(platform::module_symbol(module, "midiInGetDevCaps"));
    // Each name is checked before the first call, because a symbol that is not found would leave a
    // null function pointer to jump through.
    ASSERT_TRUE(out_count && out_caps && in_count && in_caps);

    ASSERT_EQ(out_count(), 2u) << "no synthesizer, no ALSA, no JACK: the two virtual outputs";
    ASSERT_EQ(in_count(), 1u);
    const char* outs[] = {"Port A Out", "Port B Out"};
    // Ids run from 0 in the order the ports were added, so id 0 has to be "Port A Out" and id 1
    // "Port B Out".
    for (uint32_t id = 0; id < 2; ++id) {
        MIDIOUTCAPS caps{};
        ASSERT_EQ(out_caps(id, &caps, sizeof caps), MMSYSERR_NOERROR);
        EXPECT_STREQ(caps.name, outs[id]);
    }
    MIDIINCAPS in{};
    ASSERT_EQ(in_caps(0, &in, sizeof in), MMSYSERR_NOERROR);
    EXPECT_STREQ(in.name, "Port A In");
    MIDIOUTCAPS none{};
    // With two outputs the valid ids are 0 and 1, which makes 2 the first one that must be
    // refused.
    EXPECT_NE(out_caps(2, &none, sizeof none), MMSYSERR_NOERROR) << "past the last device";
    platform::free_module(module);
}

} // namespace

// The device lists, read through the same multimedia functions the driver opens them with.
#include "mpc/mpc_devices.h"

#include "mmsystem/mmsystem.h"

#include <cstring>

namespace pxmpc {

namespace {
template <class Caps> DeviceEntry entry(MMRESULT result, const Caps& caps) {
    DeviceEntry e;
    if (result != MMSYSERR_NOERROR) return e;
    // strnlen keeps the copy inside the array when a name fills it without a terminating zero.
    e.name.assign(caps.name, strnlen(caps.name, sizeof caps.name));
    e.named = true;
    return e;
}
} // namespace

std::vector<DeviceEntry> input_devices() {
    std::vector<DeviceEntry> list;
    const uint32_t count = midiInGetNumDevs();
    for (uint32_t id = 0; id < count; ++id) {
        MIDIINCAPS caps{};
        // Failed queries are pushed too, so index equals device id: if device 1 of 3 cannot be
        // read, device 2 stays at index 2.
        list.push_back(entry(midiInGetDevCaps(id, &caps, sizeof caps), caps));
    }
    return list;
}

std::vector<DeviceEntry> output_devices() {
    std::vector<DeviceEntry> list;
    const uint32_t count = midiOutGetNumDevs();
    for (uint32_t id = 0; id < count; ++id) {
        MIDIOUTCAPS caps{};
        // Output ids count from zero apart from the input ids, and here too match the indices.
        list.push_back(entry(midiOutGetDevCaps(id, &caps, sizeof caps), caps));
    }
    return list;
}

} // namespace pxmpc

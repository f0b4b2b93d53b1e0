// The multimedia MIDI devices on which PXMPC opens the manager's ports, as the driver numbers
// them: the device number is the one its exclusion key "MMDExclude<n>" carries.
#pragma once
#include <string>
#include <vector>

namespace pxmpc {

struct DeviceEntry {
    std::string name;   // the device's product name
    bool named = false; // false when its capabilities could not be read
};

// Every input (or output) device in device order, as the driver sees them when it installs.
// The MIDI Mapper is not a device of the list: the driver always opens it.
std::vector<DeviceEntry> input_devices();
std::vector<DeviceEntry> output_devices();

} // namespace pxmpc

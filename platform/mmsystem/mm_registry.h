// The device lists, built from every backend, and the open count of each device; the MIDI
// functions find devices here by id.
#pragma once
#include "mm_devices.h"

namespace mmsystem {

struct Registry {
    std::mutex mutex; // guards the lists and the counts, never held across a device call
    OutputList outputs;
    InputList inputs;
    std::vector<int> output_opens;
    std::vector<int> input_opens;
    int open_handles = 0;
    bool built = false;
};

Registry& registry();
// Builds the lists if they were never built, or again when nothing is open and refresh is set.
void ensure_devices(bool refresh);
// The device an id names (MIDI_MAPPER: the mapper's device), or null.
std::shared_ptr<OutputDevice> output_device(uint32_t id, size_t* index = nullptr);
std::shared_ptr<InputDevice> input_device(uint32_t id, size_t* index = nullptr);

} // namespace mmsystem

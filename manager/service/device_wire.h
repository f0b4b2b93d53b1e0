// An emulated interface's MIDI output ending in a MIDI device of this system (a Linux MIDI
// port or the built-in synthesizer), for a machine description's Output=device:<name>.
#pragma once
#include "platform/midi_wire.h"

#include <memory>
#include <string>

namespace midiplx::service {

// Opens the multimedia MIDI output whose name is device (or begins with it); null with a
// message when there is none or it does not open.
std::unique_ptr<platform::MidiWire> open_device_wire(const std::string& device, std::string& error);

} // namespace midiplx::service

// The emulated machine's MIDI interfaces, described by a profile file of their own ("machine.ini"
// in the Windows directory, or $VIRELLA_MACHINE, or a path given). One section per interface,
// "Interface0" to "Interface15":
//
//   Model=MPU401 | MPU401-MultiPort    Base=330 (hex)    IRQ=9    Ports=4 (multi-port: 1..8)
//   Output=none | capture | capture:<file> | loopback | loopback:<section> | device:<name>
//   Input=none | loopback:<section>    (what that interface sends arrives here)
//   Answers=1    Busy=0    Revision=<hex>    Caps=<hex>    (optional: dead or odd interfaces)
//
// "capture" records in memory, "capture:<file>" also streams to the file (relative names are
// beside the machine file); "loopback" alone cables an interface's output to its own input;
// "device:<name>" ends in a MIDI device of the system (a Linux MIDI port, the built-in
// synthesizer), through the wire factory its host sets.
#pragma once
#include "platform/midi_wire.h"
#include "platform/mpu401_model.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

std::string default_machine_path();

class Machine {
  public:
    Machine();
    ~Machine(); // detaches every model from the bus before any wire goes
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Makes the wire of an Output=device:<name>; null with a message when there is no such
    // device. Without a factory such outputs are bad entries.
    using DeviceWireFactory =
        std::function<std::unique_ptr<MidiWire>(const std::string& device, std::string& error)>;
    void set_device_wires(DeviceWireFactory factory) { device_wires_ = std::move(factory); }

    // Builds every interface the file describes well and attaches it to the bus. Returns one
    // message per bad entry; an interface with a bad entry is left out. A missing file gives
    // no interfaces and one message. Loading again first removes what the last load built.
    std::vector<std::string> load(const std::string& path = default_machine_path());

    size_t size() const { return interfaces_.size(); }
    // By section name (case-insensitive); null if there is no such interface.
    Mpu401Model* model(const std::string& name) const;
    // The capture of an interface whose Output is one; null otherwise.
    Capture* capture(const std::string& name) const;
    // Section names in the order built.
    std::vector<std::string> names() const;

    struct Interface;

  private:
    void clear();
    std::vector<std::unique_ptr<Interface>> interfaces_;
    std::vector<std::unique_ptr<MidiWire>> loopbacks_;
    DeviceWireFactory device_wires_;
};

} // namespace platform

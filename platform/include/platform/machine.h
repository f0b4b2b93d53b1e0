// The emulated machine's MIDI interfaces, described by a profile file of their own ("machine.ini"
// in the Windows directory, or $VIRELLA_MACHINE, or a path given). One section per interface,
// "Interface0" to "Interface15", each naming its model and the keys that model takes (numbers
// in brackets are the defaults; Base is hexadecimal):
//
//   Model=MPU401            Base=330 IRQ=9 Answers=1 Busy=0 Revision=<hex> Caps=<hex>
//   Model=MPU401-MultiPort  as MPU401, and Ports=4 (1..8)
//   Model=MQX32M            Base=330 IRQ=9 Ports=2 (1..8) Caps=6 (bit 1 tape sync, bit 2 SMPTE)
//                           Answers=1 Busy=0
//   Model=MTP               Base=340 Units=1 (1 or 2: 8 or 16 cables) Answers=1 Busy=0
//                           TimeCode=0 (1: a tape rolls under its time-code reader)
//                           (its IRQ is the one its driver selects)
//   Model=CMS401            Base=300 IRQ=5 IRQ1=7 (port 1's line) Answers=1 Busy=0
//   Model=CMS444            Base=300 IRQ=5 Answers=1 Busy=0
//   Model=CMS101            Base=300 IRQ=5 Ports=1 (1..4) Busy=0
//   Model=MIDIATOR          Base=2F8 IRQ=3 Ports=4 (MS-101 1, MS-103 3, MS-124 4) FIFO=0 Busy=0
//
// and for every model:
//
//   Output=none | capture | capture:<file> | loopback | loopback:<section> | device:<name>
//   Input=none | loopback:<section>    (what that interface sends arrives here)
//
// Answers=0 makes an interface that never acknowledges, Busy=1 one that never takes a byte.
// "capture" records in memory, "capture:<file>" also streams to the file (relative names are
// beside the machine file), with each byte's output port (cable) number; "loopback" alone
// cables an interface's output to its own input, a byte from output n arriving at input n (or
// at the first input when there is no input n); "device:<name>" ends in a MIDI device of the
// system (a Linux MIDI port, the built-in synthesizer), through the wire factory its host sets:
// every output port of the interface sounds there.
#pragma once
#include "platform/cms_model.h"
#include "platform/midi_wire.h"
#include "platform/midiator_model.h"
#include "platform/mpu401_model.h"
#include "platform/mqx_model.h"
#include "platform/mtp_model.h"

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
    // The model of an interface by section name (case-insensitive); null if there is no such
    // interface or it is of another model.
    Mpu401Model* model(const std::string& name) const; // MPU401 and MPU401-MultiPort
    MqxModel* mqx(const std::string& name) const;
    MtpModel* mtp(const std::string& name) const;
    CmsModel* cms(const std::string& name) const;
    MidiatorModel* midiator(const std::string& name) const;
    // MIDI arriving at an interface's input port (a cable of the MTP, a port of a CMS card),
    // as a loopback delivers it; false if there is no such interface.
    bool feed_input(const std::string& name, int port, const uint8_t* bytes, size_t count) const;
    // The capture of an interface whose Output is one; null otherwise.
    Capture* capture(const std::string& name) const;
    // Section names in the order built.
    std::vector<std::string> names() const;

    struct Interface;

  private:
    void clear();
    Interface* find(const std::string& name) const;
    std::vector<std::unique_ptr<Interface>> interfaces_;
    std::vector<std::unique_ptr<MidiWire>> loopbacks_;
    DeviceWireFactory device_wires_;
};

} // namespace platform

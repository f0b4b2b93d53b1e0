// A device model of a 6850 ACIA as the CMS cards use it for a MIDI port: control (write) and
// status (read) at its base, data at base + 1. It works only after a master reset (control
// bits 0..1 both set) followed by a control word that picks a clock divide; status bit 0x01 =
// a received byte waits, 0x02 = the transmitter is empty, 0x80 = it requests an interrupt
// (receive interrupt enabled, control bit 7, and a byte waiting).
#pragma once
#include "platform/midi_wire.h"
#include "platform/portbus.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace platform {

struct Acia6850Config {
    uint16_t base = 0x302;
    uint8_t irq = 5;
    uint8_t wire_port = 1;   // the port number its output carries on the wire
    bool stuck_busy = false; // the transmitter never empties
};

class Acia6850Model : public PortDevice {
  public:
    Acia6850Model(const Acia6850Config& config, MidiWire* out);
    ~Acia6850Model() override;
    Acia6850Model(const Acia6850Model&) = delete;
    Acia6850Model& operator=(const Acia6850Model&) = delete;
    bool attached() const { return attached_; }

    // MIDI arriving at its input: kept while the ACIA is in operation, raising its IRQ when
    // the receive interrupt is on.
    void feed_input(const uint8_t* bytes, size_t count);
    // Every control word written, in order.
    std::vector<uint8_t> control_writes() const;
    bool operating() const;
    const Acia6850Config& config() const { return config_; }

    uint8_t port_read(uint16_t offset) override;
    void port_write(uint16_t offset, uint8_t value) override;

  private:
    Acia6850Config config_;
    MidiWire* out_;
    mutable std::mutex mutex_;
    std::deque<uint8_t> input_;
    std::vector<uint8_t> controls_;
    uint8_t control_ = 0;
    bool reset_seen_ = false;
    bool attached_ = false;
};

} // namespace platform

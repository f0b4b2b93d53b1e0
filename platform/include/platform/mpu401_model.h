// A device model of an MPU-401 interface on the port bus: reset and acknowledge, the 0xAD
// revision and 0xAE port-mask replies, UART mode, status bits 0x40 (cannot take a byte) and 0x80
// (no byte waiting), received bytes raising its IRQ. Its MIDI output ends in a MidiWire.
#pragma once
#include "platform/midi_wire.h"
#include "platform/mpu_core.h"
#include "platform/portbus.h"

#include <cstdint>
#include <mutex>

namespace platform {

struct Mpu401Config {
    uint16_t base = 0x330;
    uint8_t irq = 9;
    uint8_t revision = 0x01;  // 0xAD reply; 1 = plain MPU-401; bit 3 = multi-port interface
    uint8_t port_mask = 0x01; // 0xAE reply; one bit per output port
    bool answers = true;      // false: no acknowledge, no replies (an absent or dead interface)
    bool always_busy = false; // status bit 0x40 stays set: the interface never takes a byte

    static Mpu401Config plain(uint16_t base = 0x330, uint8_t irq = 9);
    // A multi-port interface: revision 0x08 | caps, port mask with `ports` low bits set.
    static Mpu401Config multi_port(int ports, uint16_t base = 0x330, uint8_t irq = 9,
                                   uint8_t caps = 0);
};

class Mpu401Model : public PortDevice {
  public:
    // Attaches itself at config.base (two ports). out may be null (bytes are dropped).
    Mpu401Model(const Mpu401Config& config, MidiWire* out);
    ~Mpu401Model() override;
    Mpu401Model(const Mpu401Model&) = delete;
    Mpu401Model& operator=(const Mpu401Model&) = delete;
    // False when its ports were already taken on the bus (the model is then unreachable).
    bool attached() const { return attached_; }

    // MIDI arriving at the interface's input: queued, and the IRQ raised while bytes wait.
    // Only an interface in UART mode passes MIDI input on; before that it is dropped.
    void feed_input(const uint8_t* bytes, size_t count);

    bool uart_mode() const;
    // The output port mask last selected in UART mode (multi-port interfaces).
    uint8_t selected_ports() const;
    const Mpu401Config& config() const { return config_; }

    uint8_t port_read(uint16_t offset) override;
    void port_write(uint16_t offset, uint8_t value) override;

  private:
    void command(uint8_t value);
    Mpu401Config config_;
    MidiWire* out_;
    mutable std::mutex mutex_;
    MpuCore core_;
    bool attached_ = false;
};

} // namespace platform

// A device model of the Music Quest MQX-32M: an MPU-401 (reset, 0xAD revision, 0xAE port mask,
// UART mode 0x3F, status bits 0x40 and 0x80) whose revision reply carries capability bits in
// its low nibble (bit 1 tape-sync commands, bit 2 SMPTE), and which acknowledges the sync
// commands only when it has the capability they need. Every command written is kept in order.
#pragma once
#include "platform/midi_wire.h"
#include "platform/mpu_core.h"
#include "platform/portbus.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

struct MqxConfig {
    uint16_t base = 0x330;
    uint8_t irq = 9;
    uint8_t caps = 0x06;      // low four bits of the revision reply (bit 3 is always set)
    uint8_t port_mask = 0x03; // 0xAE reply: two outputs
    bool answers = true;      // false: no acknowledge, no replies
    bool stuck_busy = false;  // status bit 0x40 stays set
};

class MqxModel : public PortDevice {
  public:
    MqxModel(const MqxConfig& config, MidiWire* out);
    ~MqxModel() override;
    MqxModel(const MqxModel&) = delete;
    MqxModel& operator=(const MqxModel&) = delete;
    bool attached() const { return attached_; }

    void feed_input(const uint8_t* bytes, size_t count);
    bool uart_mode() const;
    std::vector<uint8_t> commands() const;
    void clear_commands();
    const MqxConfig& config() const { return config_; }
    // An interface that stops answering after it was set up.
    void set_answers(bool answers);

    uint8_t port_read(uint16_t offset) override;
    void port_write(uint16_t offset, uint8_t value) override;

  private:
    bool acknowledges(uint8_t command) const;
    void command(uint8_t value);
    MqxConfig config_;
    MidiWire* out_;
    mutable std::mutex mutex_;
    MpuCore core_;
    std::vector<uint8_t> commands_;
    bool attached_ = false;
};

} // namespace platform

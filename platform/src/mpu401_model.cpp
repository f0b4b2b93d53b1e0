#include "platform/mpu401_model.h"

#include <algorithm>

namespace platform {
namespace {

constexpr uint8_t ack = 0xFE;
constexpr uint8_t cmd_revision = 0xAD;
constexpr uint8_t cmd_port_mask = 0xAE;
constexpr uint8_t multi_port_bit = 0x08;

} // namespace

Mpu401Config Mpu401Config::plain(uint16_t base, uint8_t irq) {
    Mpu401Config c;
    c.base = base;
    c.irq = irq;
    return c;
}

Mpu401Config Mpu401Config::multi_port(int ports, uint16_t base, uint8_t irq, uint8_t caps) {
    Mpu401Config c = plain(base, irq);
    ports = std::clamp(ports, 1, 8);
    c.revision = uint8_t(multi_port_bit | caps);
    c.port_mask = uint8_t((1u << ports) - 1);
    return c;
}

Mpu401Model::Mpu401Model(const Mpu401Config& config, MidiWire* out) : config_(config), out_(out) {
    attached_ = attach_device(config_.base, 2, this);
}

Mpu401Model::~Mpu401Model() {
    detach_device(this);
}

void Mpu401Model::feed_input(const uint8_t* bytes, size_t count) {
    {
        std::lock_guard lock(mutex_);
        if (!core_.queue_input(bytes, count)) return;
    }
    raise_irq(config_.irq); // outside the lock: the handler reads this model at once
}

bool Mpu401Model::uart_mode() const {
    return core_.uart();
}

uint8_t Mpu401Model::selected_ports() const {
    return core_.selected();
}

uint8_t Mpu401Model::port_read(uint16_t offset) {
    // A driver polls the status before every byte it sends: that poll takes no lock.
    if (offset == 1) return core_.status(config_.always_busy);
    std::lock_guard lock(mutex_);
    return core_.read(offset, config_.always_busy);
}

void Mpu401Model::port_write(uint16_t offset, uint8_t value) {
    if (config_.always_busy) return; // it never takes a byte
    if (offset == 1) {
        std::lock_guard lock(mutex_);
        command(value);
        return;
    }
    // Outside UART mode data bytes are command arguments we ignore. A data byte reads the mode
    // and the selection without the lock: commands change them, and a driver writes its
    // commands and data from one thread at a time.
    if (!core_.uart()) return;
    const bool multi = config_.revision & multi_port_bit;
    const uint8_t ports = multi ? uint8_t(core_.selected() & config_.port_mask) : 1;
    send_to_ports(out_, ports, value);
}

// Called with the mutex held. In UART mode a plain interface keeps the selection written but
// sends every byte to its one port.
void Mpu401Model::command(uint8_t value) {
    if (core_.common_command(value, config_.answers)) return;
    core_.reply(ack, config_.answers);
    if (value == cmd_revision) core_.reply(config_.revision, config_.answers);
    if (value == cmd_port_mask) core_.reply(config_.port_mask, config_.answers);
}

} // namespace platform

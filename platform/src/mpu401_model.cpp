#include "platform/mpu401_model.h"

#include "platform/clock.h"

#include <algorithm>

namespace platform {
namespace {

constexpr uint8_t status_cannot_take = 0x40;
constexpr uint8_t status_no_byte = 0x80;
constexpr uint8_t ack = 0xFE;
constexpr uint8_t cmd_reset = 0xFF;
constexpr uint8_t cmd_uart = 0x3F;
constexpr uint8_t cmd_revision = 0xAD;
constexpr uint8_t cmd_port_mask = 0xAE;
constexpr uint8_t multi_port_bit = 0x08;
constexpr uint8_t floating_bus = 0xFF;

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
        if (!uart_ || count == 0) return;
        input_.insert(input_.end(), bytes, bytes + count);
    }
    raise_irq(config_.irq); // outside the lock: the handler reads this model at once
}

bool Mpu401Model::uart_mode() const {
    std::lock_guard lock(mutex_);
    return uart_;
}

uint8_t Mpu401Model::selected_ports() const {
    std::lock_guard lock(mutex_);
    return selected_;
}

uint8_t Mpu401Model::port_read(uint16_t offset) {
    std::lock_guard lock(mutex_);
    if (offset == 1) {
        uint8_t status = (replies_.empty() && input_.empty()) ? status_no_byte : 0;
        if (config_.always_busy) status |= status_cannot_take;
        return status;
    }
    std::deque<uint8_t>& queue = replies_.empty() ? input_ : replies_;
    if (queue.empty()) return floating_bus;
    const uint8_t byte = queue.front();
    queue.pop_front();
    return byte;
}

void Mpu401Model::port_write(uint16_t offset, uint8_t value) {
    if (config_.always_busy) return; // it never takes a byte
    if (offset == 1) {
        std::lock_guard lock(mutex_);
        command(value);
        return;
    }
    uint8_t ports;
    {
        std::lock_guard lock(mutex_);
        if (!uart_) return; // outside UART mode data bytes are command arguments we ignore
        const bool multi = config_.revision & multi_port_bit;
        ports = multi ? uint8_t(selected_ & config_.port_mask) : 1;
    }
    if (!out_) return;
    const uint64_t t = now_ns();
    for (uint8_t port = 0; port < 8; ++port)
        if (ports & (1u << port)) out_->byte_out(port, value, t);
}

// Called with the mutex held.
void Mpu401Model::command(uint8_t value) {
    auto reply = [this](uint8_t byte) {
        if (config_.answers) replies_.push_back(byte);
    };
    if (value == cmd_reset) {
        replies_.clear();
        input_.clear();
        uart_ = false;
        selected_ = 0x01;
        reply(ack);
        return;
    }
    if (uart_) {
        selected_ = value; // a plain interface keeps it but sends every byte to its one port
        return;
    }
    switch (value) {
    case cmd_uart:
        uart_ = true;
        return;
    case cmd_revision:
        reply(ack);
        reply(config_.revision);
        return;
    case cmd_port_mask:
        reply(ack);
        reply(config_.port_mask);
        return;
    default:
        reply(ack);
    }
}

} // namespace platform

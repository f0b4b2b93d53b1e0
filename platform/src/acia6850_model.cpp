/*
 * Models a serial chip on two ports: offset 0 is control and status, the other is data. It stays
 * off until a master reset has been written and then a control value with other divide bits. Fed
 * input queues until the data port is read; written data goes straight to the wire with a time
 * stamp.
 */
#include "platform/acia6850_model.h"

#include "platform/clock.h"

namespace platform {
namespace {

constexpr uint8_t divide_bits = 0x03;
constexpr uint8_t master_reset = 0x03;
constexpr uint8_t receive_interrupt = 0x80;
constexpr uint8_t status_received = 0x01;
constexpr uint8_t status_empty = 0x02;
constexpr uint8_t status_irq = 0x80;

} // namespace

Acia6850Model::Acia6850Model(const Acia6850Config& config, MidiWire* out)
    : config_(config), out_(out) {
    attached_ = attach_device(config_.base, 2, this);
}

Acia6850Model::~Acia6850Model() {
    detach_device(this);
}

bool Acia6850Model::operating() const {
    std::lock_guard lock(mutex_);
    return reset_seen_ && (control_ & divide_bits) != master_reset;
}

void Acia6850Model::feed_input(const uint8_t* bytes, size_t count) {
    bool raise;
    {
        std::lock_guard lock(mutex_);
        // Input that arrives while the chip is off is dropped, not kept for later.
        if (!reset_seen_ || (control_ & divide_bits) == master_reset || count == 0) return;
        input_.insert(input_.end(), bytes, bytes + count);
        raise = control_ & receive_interrupt;
    }
    if (raise) raise_irq(config_.irq); // outside the lock: the handler reads this model at once
}

std::vector<uint8_t> Acia6850Model::control_writes() const {
    std::lock_guard lock(mutex_);
    return controls_;
}

uint8_t Acia6850Model::port_read(uint16_t offset) {
    std::lock_guard lock(mutex_);
    const bool on = reset_seen_ && (control_ & divide_bits) != master_reset;
    if (offset == 0) {
        if (!on) return 0;
        // An idle chip reads 0x02; with input waiting and the receive interrupt enabled it reads
        // 0x83. The interrupt bit is worked out on each read, so it clears once the input is
        // drained.
        uint8_t status = config_.stuck_busy ? 0 : status_empty;
        if (!input_.empty()) {
            status |= status_received;
            if (control_ & receive_interrupt) status |= status_irq;
        }
        return status;
    }
    if (input_.empty()) return 0; // the receive register keeps nothing new
    const uint8_t byte = input_.front();
    input_.pop_front();
    return byte;
}

void Acia6850Model::port_write(uint16_t offset, uint8_t value) {
    if (offset == 0) {
        std::lock_guard lock(mutex_);
        controls_.push_back(value);
        control_ = value;
        // Writing 0x03 resets and empties the input; 0x95 after it has divide bits 01, so the chip
        // runs with the receive interrupt on.
        if ((value & divide_bits) == master_reset) {
            reset_seen_ = true;
            input_.clear();
        }
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (!reset_seen_ || (control_ & divide_bits) == master_reset || config_.stuck_busy) return;
    }
    // Sent after the lock is released, so the wire's receiver can call back into this model.
    if (out_) out_->byte_out(config_.wire_port, value, now_ns());
}

} // namespace platform

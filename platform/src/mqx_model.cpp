#include "platform/mqx_model.h"

#include "platform/clock.h"

namespace platform {
namespace {

constexpr uint8_t status_cannot_take = 0x40;
constexpr uint8_t status_no_byte = 0x80;
constexpr uint8_t ack = 0xFE;
constexpr uint8_t cap_tape_sync = 0x02;
constexpr uint8_t cap_smpte = 0x04;

} // namespace

MqxModel::MqxModel(const MqxConfig& config, MidiWire* out) : config_(config), out_(out) {
    attached_ = attach_device(config_.base, 2, this);
}

MqxModel::~MqxModel() {
    detach_device(this);
}

void MqxModel::feed_input(const uint8_t* bytes, size_t count) {
    {
        std::lock_guard lock(mutex_);
        if (!uart_ || count == 0) return;
        input_.insert(input_.end(), bytes, bytes + count);
    }
    raise_irq(config_.irq);
}

bool MqxModel::uart_mode() const {
    std::lock_guard lock(mutex_);
    return uart_;
}

std::vector<uint8_t> MqxModel::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void MqxModel::set_answers(bool answers) {
    std::lock_guard lock(mutex_);
    config_.answers = answers;
}

void MqxModel::clear_commands() {
    std::lock_guard lock(mutex_);
    commands_.clear();
}

uint8_t MqxModel::port_read(uint16_t offset) {
    std::lock_guard lock(mutex_);
    if (offset == 1) {
        uint8_t status = (replies_.empty() && input_.empty()) ? status_no_byte : 0;
        if (config_.stuck_busy) status |= status_cannot_take;
        return status;
    }
    std::deque<uint8_t>& queue = replies_.empty() ? input_ : replies_;
    if (queue.empty()) return 0xFF;
    const uint8_t byte = queue.front();
    queue.pop_front();
    return byte;
}

void MqxModel::port_write(uint16_t offset, uint8_t value) {
    if (config_.stuck_busy) return;
    uint8_t ports;
    {
        std::lock_guard lock(mutex_);
        if (offset == 1) return command(value);
        if (!uart_) return;
        ports = uint8_t(selected_ & config_.port_mask);
    }
    if (!out_) return;
    const uint64_t t = now_ns();
    for (uint8_t port = 0; port < 8; ++port)
        if (ports & (1u << port)) out_->byte_out(port, value, t);
}

// The sync commands need the capability that provides them; the rest are plain MPU commands.
bool MqxModel::acknowledges(uint8_t command) const {
    switch (command) {
    case 0x3A:
    case 0x3B:
    case 0x3D:
    case 0x2D:
        return config_.caps & cap_smpte;
    case 0x3C:
    case 0x91:
        return config_.caps & cap_tape_sync;
    default:
        return true;
    }
}

// Called with the mutex held.
void MqxModel::command(uint8_t value) {
    commands_.push_back(value);
    auto reply = [this](uint8_t byte) {
        if (config_.answers) replies_.push_back(byte);
    };
    if (value == 0xFF) {
        replies_.clear();
        input_.clear();
        uart_ = false;
        selected_ = 0x01;
        reply(ack);
        return;
    }
    if (uart_) {
        selected_ = value;
        return;
    }
    if (value == 0x3F) {
        uart_ = true;
        return;
    }
    if (!acknowledges(value)) return;
    reply(ack);
    if (value == 0xAD) reply(uint8_t(0x08 | (config_.caps & 0x07)));
    if (value == 0xAE) reply(config_.port_mask);
}

} // namespace platform

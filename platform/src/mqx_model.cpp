/*
 * Emulates an MPU-style interface whose sync commands depend on its capability bits. Writes at
 * offset 1 are commands, logged and then offered to the shared core before the model's own
 * replies; other writes are data, sent in UART mode to the selected ports that the mask allows.
 * The mutex guards the core and the log, and is released before the wire or the interrupt is
 * reached.
 */
#include "platform/mqx_model.h"

namespace platform {
namespace {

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
        if (!core_.queue_input(bytes, count)) return;
    }
    raise_irq(config_.irq);
}

bool MqxModel::uart_mode() const {
    std::lock_guard lock(mutex_);
    return core_.uart();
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
    return core_.read(offset, config_.stuck_busy);
}

void MqxModel::port_write(uint16_t offset, uint8_t value) {
    // A stuck interface drops the write before it is logged.
    if (config_.stuck_busy) return;
    uint8_t ports;
    {
        std::lock_guard lock(mutex_);
        if (offset == 1) return command(value);
        if (!core_.uart()) return;
        ports = uint8_t(core_.selected() & config_.port_mask);
    }
    send_to_ports(out_, ports, value);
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
    // Logged before anything is decided, so port selections and unanswered commands appear too.
    commands_.push_back(value);
    if (core_.common_command(value, config_.answers)) return;
    // Without its capability a sync command stays silent: 0x3C with caps 0x04 gets no
    // acknowledgement.
    if (!acknowledges(value)) return;
    core_.reply(ack, config_.answers);
    // Follows the acknowledgement; caps 0x06 give 0x0E.
    if (value == 0xAD) core_.reply(uint8_t(0x08 | (config_.caps & 0x07)), config_.answers);
    if (value == 0xAE) core_.reply(config_.port_mask, config_.answers);
}

} // namespace platform

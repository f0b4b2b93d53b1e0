/*
 * Holds the state that MPU-style interface models share: UART mode, port selection, and queues of
 * command replies and MIDI input. A model passes its data reads and commands here under its own
 * mutex. The mode, the selection and waiting_ are atomics, so they can also be read without it.
 */
#include "platform/mpu_core.h"

#include "platform/clock.h"

namespace platform {
namespace {

constexpr uint8_t status_cannot_take = 0x40;
constexpr uint8_t status_no_byte = 0x80;
constexpr uint8_t ack = 0xFE;
constexpr uint8_t cmd_reset = 0xFF;
constexpr uint8_t cmd_uart = 0x3F;
constexpr uint8_t floating_bus = 0xFF;

} // namespace

bool MpuCore::queue_input(const uint8_t* bytes, size_t count) {
    if (!uart_ || count == 0) return false;
    input_.insert(input_.end(), bytes, bytes + count);
    publish_waiting();
    return true;
}

uint8_t MpuCore::status(bool busy) const {
    uint8_t status = waiting_.load(std::memory_order_acquire) ? 0 : status_no_byte;
    if (busy) status |= status_cannot_take;
    return status;
}

uint8_t MpuCore::read(uint16_t offset, bool busy) {
    if (offset == 1) return status(busy);
    // Replies go first, so an acknowledgement never waits behind MIDI input.
    std::deque<uint8_t>& queue = replies_.empty() ? input_ : replies_;
    if (queue.empty()) return floating_bus;
    const uint8_t byte = queue.front();
    queue.pop_front();
    publish_waiting();
    return byte;
}

// Must follow every change to either queue, or the status bit goes stale.
void MpuCore::publish_waiting() {
    waiting_.store(!replies_.empty() || !input_.empty(), std::memory_order_release);
}

bool MpuCore::common_command(uint8_t value, bool answers) {
    // Tested before the UART branch, where 0xFF would otherwise be taken as a port selection;
    // there 0x05 selects ports 0 and 2.
    if (value == cmd_reset) {
        replies_.clear();
        input_.clear();
        publish_waiting();
        uart_.store(false, std::memory_order_release);
        selected_.store(0x01, std::memory_order_release);
        reply(ack, answers);
        return true;
    }
    if (uart()) {
        selected_.store(value, std::memory_order_release);
        return true;
    }
    if (value == cmd_uart) {
        uart_.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

void MpuCore::reply(uint8_t byte, bool answers) {
    if (!answers) return;
    replies_.push_back(byte);
    publish_waiting();
}

void send_to_ports(MidiWire* out, uint8_t ports, uint8_t value) {
    if (!out) return;
    // One time stamp serves all the ports chosen.
    const uint64_t t = now_ns();
    for (uint8_t port = 0; port < 8; ++port)
        if (ports & (1u << port)) out->byte_out(port, value, t);
}

} // namespace platform

#include "mpu_registers.h"

#include "platform/clock.h"
#include "platform/portbus.h"

namespace pxmpu {
namespace {

// Polls allowed while virtual time stands still: enough for any device model that becomes
// ready by itself, small enough that a dead interface fails a test at once.
constexpr uint32_t stalled_poll_limit = 1000;

uint16_t status_port(uint16_t base) {
    return uint16_t(base + 1);
}

} // namespace

bool wait_status_clear(uint16_t base, uint8_t bit) {
    const bool virtual_time = platform::test_clock::enabled();
    const uint32_t start = platform::ms_counter();
    uint32_t last = start;
    uint32_t still = 0;
    for (;;) {
        if ((platform::inp(status_port(base)) & bit) == 0) return true;
        const uint32_t now = platform::ms_counter();
        if (now - start > wait_timeout_ms) return false;
        if (now != last) {
            last = now;
            still = 0;
        } else if (virtual_time && ++still >= stalled_poll_limit) {
            return false;
        }
    }
}

bool write_data(uint16_t base, uint8_t byte) {
    if (!wait_status_clear(base, status_cannot_send)) return false;
    platform::outp(base, byte);
    return true;
}

bool write_command_no_ack(uint16_t base, uint8_t command) {
    if (!wait_status_clear(base, status_cannot_send)) return false;
    platform::outp(status_port(base), command);
    return true;
}

bool write_command(uint16_t base, uint8_t command) {
    if (!write_command_no_ack(base, command)) return false;
    if (command == command_uart) return true;
    return read_reply(base) == reply_ack;
}

int read_reply(uint16_t base) {
    if (!wait_status_clear(base, status_no_input)) return -1;
    return platform::inp(base);
}

} // namespace pxmpu

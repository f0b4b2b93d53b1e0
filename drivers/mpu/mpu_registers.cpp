/*
 * Drives an MPU-401 style interface by polling its status port before each byte is written or
 * read, so an interface that stays silent ends in false or -1 instead of a hang. Replies arrive on
 * the same data port as received MIDI, so each one must be read before the next command is sent.
 * Detection chains reset, revision, an optional port mask and finally UART mode, after which
 * send_to_port carries the output.
 */
#include "mpu_registers.h"

#include "support.h"

#include "platform/portbus.h"

#include <bit>

namespace pxmpu {
namespace {

uint16_t status_port(uint16_t base) {
    return uint16_t(base + 1);
}

} // namespace

bool wait_status_clear(uint16_t base, uint8_t bit) {
    return drivers::wait_until([=] { return (platform::inp(status_port(base)) & bit) == 0; });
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

bool reset(uint16_t base) {
    // An MPU-401 in UART mode leaves that mode on a reset without acknowledging it, so the second
    // attempt is the one that gets an answer.
    return write_command(base, command_reset) || write_command(base, command_reset);
}

bool detect_and_enter_uart(uint16_t base, bool skip_detection, Detected& found) {
    if (!reset(base)) return false;
    if (!write_command(base, command_revision)) return false;
    const int revision = read_reply(base);
    if (!skip_detection && revision != 1 && revision != -1) {
        // Bit 3 decides whether a port mask is requested: a revision of 0x0A with a mask of 0x0F
        // gives caps 0x0A and, through output_count, four outputs.
        if (revision & 0x08) {
            if (!write_command(base, command_port_mask)) return false;
            const int mask = read_reply(base);
            if (mask < 0) return false;
            found.port_mask = uint8_t(mask);
        }
        found.caps = uint8_t(revision & 0x0F);
    }
    return write_command(base, command_uart);
}

uint8_t output_count(uint8_t port_mask) {
    return port_mask > 1 ? uint8_t(std::popcount(port_mask)) : port_mask;
}

void report_caps(PORTDRIVER* record, uint8_t caps) {
    if (caps & 0x04) record->caps_a = 1;
    if (caps & 0x02) record->caps_b = 1;
    if (caps & 0x01) record->no_thru = 1;
}

bool send_to_port(uint16_t base, std::atomic<int16_t>& current, uint8_t outputs, int16_t port,
                  uint8_t byte) {
    if (port != current.load()) {
        const bool known = port >= 0 && port < outputs;
        // The selection command has one bit per output: port 2 sends 0x04.
        if (!write_command_no_ack(base, uint8_t(1u << (known ? port : 0)))) return false;
        // Stored only after the command went out, so a failed selection is tried again with the
        // next byte.
        current.store(port);
    }
    return write_data(base, byte);
}

} // namespace pxmpu

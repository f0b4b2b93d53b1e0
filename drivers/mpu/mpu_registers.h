// Register access of an MPU-401 at a port base: data port at base, status (read) and command
// (write) port at base + 1. Every wait for a status bit is bounded (drivers::wait_until).
// Also the install and output steps every MPU-style interface shares.
#pragma once
#include "drivers/portdriver.h"

#include <atomic>
#include <cstdint>

namespace pxmpu {

constexpr uint8_t status_cannot_send = 0x40; // set: the interface cannot take a byte now
constexpr uint8_t status_no_input = 0x80;    // set: no received byte waiting
constexpr uint8_t reply_ack = 0xFE;
constexpr uint8_t command_reset = 0xFF;
constexpr uint8_t command_revision = 0xAD;
constexpr uint8_t command_port_mask = 0xAE;
constexpr uint8_t command_uart = 0x3F;

// Polls the status port until `bit` is clear; false once the bounded wait gives up.
bool wait_status_clear(uint16_t base, uint8_t bit);

// Waits for room, writes the byte to the data port.
bool write_data(uint16_t base, uint8_t byte);
// Waits for room, writes the command; for every command but UART mode, then reads a reply and
// succeeds only if it is the acknowledge.
bool write_command(uint16_t base, uint8_t command);
// Waits for room and writes to the command port without awaiting an acknowledge.
bool write_command_no_ack(uint16_t base, uint8_t command);
// Waits for a received byte and returns it; -1 on timeout.
int read_reply(uint16_t base);

// Resets the interface, trying once more when the first reset goes unacknowledged.
bool reset(uint16_t base);

// What detection learned. An interface that answers the revision with 1 (or not at all), or
// one detected with skip_detection, keeps these defaults.
struct Detected {
    uint8_t port_mask = 1; // the 0xAE reply of a multi-port interface
    uint8_t caps = 0;      // low four bits of the revision reply
};
// Resets, reads the revision (and the port mask of a multi-port interface) and enters UART
// mode; false when any acknowledged step fails.
bool detect_and_enter_uart(uint16_t base, bool skip_detection, Detected& found);
// The outputs a port mask stands for: one per set bit once more than one output is reported.
uint8_t output_count(uint8_t port_mask);
// Fills the record's capability fields from the revision's low bits.
void report_caps(PORTDRIVER* record, uint8_t caps);

// Writes a byte to an output, first selecting it when `current` names another one; a port
// out of range selects the first output. `current` is shared by every caller.
bool send_to_port(uint16_t base, std::atomic<int16_t>& current, uint8_t outputs, int16_t port,
                  uint8_t byte);

} // namespace pxmpu

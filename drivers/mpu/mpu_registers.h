// Register access of an MPU-401 at a port base: data port at base, status (read) and command
// (write) port at base + 1. Every wait for a status bit is bounded (see wait_status_clear).
#pragma once
#include <cstdint>

namespace pxmpu {

constexpr uint8_t status_cannot_send = 0x40; // set: the interface cannot take a byte now
constexpr uint8_t status_no_input = 0x80;    // set: no received byte waiting
constexpr uint8_t reply_ack = 0xFE;
constexpr uint8_t command_reset = 0xFF;
constexpr uint8_t command_revision = 0xAD;
constexpr uint8_t command_port_mask = 0xAE;
constexpr uint8_t command_uart = 0x3F;
constexpr uint32_t wait_timeout_ms = 100;

// Polls the status port until `bit` is clear. Gives up once more than wait_timeout_ms have
// passed on the millisecond counter. Under the test clock the counter moves only when a test
// moves it, so there a wait also gives up after a fixed number of polls that see it stand still.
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

} // namespace pxmpu

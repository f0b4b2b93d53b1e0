// The MIDI Time Piece's registers and commands: base + 0 data in, base + 1 status, base + 2
// data out. Every wait is bounded by the 100 ms of drivers::wait_until.
#pragma once
#include "mtp_state.h"

#include <cstddef>
#include <cstdint>

namespace pxmtp {

constexpr uint8_t status_waiting = 0x01;
constexpr uint8_t status_ready = 0x02;
constexpr uint8_t status_busy = 0x08;

bool byte_waiting();
bool write_byte(uint8_t byte);
bool write_bytes(const uint8_t* bytes, size_t count);
// The next received byte, waiting for it; -1 on timeout.
int read_byte();
// Reads and drops input until the interface is silent, or until it has read for the length of
// a wait (time code may never stop).
void drain_input();
// Sends identify and looks for the answer among what arrives; bounded in bytes and time.
bool identify();
bool interrupt_select(int irq, bool enable);
bool set_up(uint8_t unit);
bool send_sync(int mode, int port);
bool send_stripe(const StripeSettings& s, int port);
bool send_stop_striping(int port);

} // namespace pxmtp

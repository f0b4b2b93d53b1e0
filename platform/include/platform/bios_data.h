// The BIOS data area at segment 0x40 as the drivers see it: 256 bytes of words, of which the
// first four hold the I/O bases of the serial ports COM1..COM4 (0 = no port there). A serial
// device model lists itself in the first free entry while it is attached, as the power-on
// self test would have found it.
#pragma once
#include <cstdint>

namespace platform {

constexpr int bios_serial_ports = 4;

uint16_t read_bios_word(uint16_t offset);
void write_bios_word(uint16_t offset, uint16_t value);
// The entry of a serial port base, or -1 when the table does not list it.
int find_bios_serial_port(uint16_t base);
// Every word back to 0.
void reset_bios_data();

} // namespace platform

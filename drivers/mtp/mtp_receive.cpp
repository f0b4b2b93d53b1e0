// The receive interrupt: bytes arrive for the cable the interface last announced with F5 n;
// quarter frames belong to the sync port's cable whatever was announced.
#include "mtp_io.h"

#include "platform/portbus.h"

namespace pxmtp {
namespace {

constexpr uint8_t cable_prefix = 0xF5;
constexpr uint8_t quarter_frame = 0xF1;
// Bytes one interrupt reads at most, so a stream that never pauses cannot hold the handler.
constexpr int max_bytes_per_call = ring_size;

void route(uint8_t byte) {
    if (byte >= 0x80 && byte < 0xF8) {
        driver.message_cable = byte == quarter_frame ? driver.sync_port.load() : driver.in_cable;
    }
    // Real-time bytes may fall inside another message: they go to the announced cable and
    // leave the message's cable alone.
    const int cable = byte >= 0xF8 ? driver.in_cable : driver.message_cable;
    if (cable >= 0 && cable < driver.cables) driver.rings[cable].store(byte, driver.irq);
}

} // namespace

void receive_handler() {
    for (int n = 0; n < max_bytes_per_call && byte_waiting(); ++n) {
        const uint8_t byte = platform::inp(driver.base);
        if (byte != cable_prefix) {
            route(byte);
            continue;
        }
        const int d = read_byte();
        // A cable the driver does not have: its bytes are dropped until the next announcement.
        driver.in_cable = (d >= 1 && d <= driver.cables) ? d - 1 : -1;
        // Data bytes right after an announcement (running status) belong to the new cable.
        driver.message_cable = driver.in_cable;
    }
    drivers::end_of_interrupt(driver.irq);
}

} // namespace pxmtp

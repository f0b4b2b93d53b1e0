/*
 * Moves bytes through three ports counted from driver.base (input at the base, status at + 1,
 * output at + 2) and builds the system exclusive messages that identify and configure the
 * interface. The messages share one header and go out through write_bytes, which stops at the
 * first byte that times out, so after a false result part of a message may already have been sent.
 * The base must be set before any of these calls.
 */
#include "mtp_io.h"

#include "platform/clock.h"
#include "platform/portbus.h"

#include <algorithm>
#include <vector>

namespace pxmtp {
namespace {

constexpr uint8_t maker[] = {0xF0, 0x00, 0x00, 0x33};
// Bytes looked through for an answer, and drained at install, before giving up.
constexpr int max_scan_bytes = 4096;

uint8_t status() {
    return platform::inp(uint16_t(driver.base + 1));
}

// The inner copy returns the position after the header, where the body then goes. The closing F7
// belongs to the body or is appended by the caller.
std::vector<uint8_t> message(std::initializer_list<uint8_t> body) {
    std::vector<uint8_t> m(sizeof maker + body.size());
    std::copy(body.begin(), body.end(), std::copy(std::begin(maker), std::end(maker), m.begin()));
    return m;
}

bool send(const std::vector<uint8_t>& m) {
    return write_bytes(m.data(), m.size());
}

uint8_t unit_of(int port) {
    return port >= 8 ? 8 : 0;
}

} // namespace

// Both bits are tested on a single status read, so they describe the same moment.
bool byte_waiting() {
    const uint8_t s = status();
    return !(s & status_busy) && (s & status_waiting);
}

bool write_byte(uint8_t byte) {
    const bool ready = drivers::wait_until([] {
        const uint8_t s = status();
        return !(s & status_busy) && (s & status_ready);
    });
    if (!ready) return false;
    platform::outp(uint16_t(driver.base + 2), byte);
    return true;
}

bool write_bytes(const uint8_t* bytes, size_t count) {
    for (size_t n = 0; n < count; ++n)
        if (!write_byte(bytes[n])) return false;
    return true;
}

int read_byte() {
    if (!drivers::wait_until(byte_waiting)) return -1;
    return platform::inp(driver.base);
}

void drain_input() {
    const uint32_t start = platform::ms_counter();
    // The byte count and the clock both limit the loop, as an interface that keeps sending would
    // otherwise hold it here.
    for (int n = 0; n < max_scan_bytes && byte_waiting(); ++n) {
        platform::inp(driver.base);
        if (platform::ms_counter() - start > drivers::wait_timeout_ms) return;
    }
}

bool identify() {
    if (!send(message({0x04, 0x02, 0x00, 0xF7}))) return false;
    // F0 00 00 33 04 02, four bytes, F7; other input (time code, stray bytes) is passed over.
    const uint8_t head[] = {0xF0, 0x00, 0x00, 0x33, 0x04, 0x02};
    // Position in the expected answer: 0 to 5 in the head, 6 to 9 in the four free bytes, 10 at
    // the F7. An F0 in the wrong place counts as a new start, so F0 00 F0 continues from 1.
    size_t matched = 0;
    const uint32_t start = platform::ms_counter();
    for (int n = 0; n < max_scan_bytes; ++n) {
        // read_byte limits only each single wait; this limits the whole search when other input
        // keeps arriving.
        if (platform::ms_counter() - start > drivers::wait_timeout_ms) return false;
        const int b = read_byte();
        if (b < 0) return false;
        if (matched < sizeof head) {
            matched = b == head[matched] ? matched + 1 : (b == 0xF0 ? 1 : 0);
        } else if (matched < sizeof head + 4) {
            matched = b < 0x80 ? matched + 1 : (b == 0xF0 ? 1 : 0);
        } else {
            if (b == 0xF7) return true;
            matched = b == 0xF0 ? 1 : 0;
        }
    }
    return false;
}

bool interrupt_select(int irq, bool enable) {
    // Enabling adds 4 to the line's code: IRQ 5 gives 7 when enabled and 3 when disabled. Lines
    // other than 3, 5 and 7 use code 0.
    const uint8_t code = irq == 3 ? 1 : irq == 5 ? 3 : irq == 7 ? 2 : 0;
    return send(message({0x04, 0x01, uint8_t(code | (enable ? 4 : 0)), 0x00, 0xF7}));
}

bool set_up(uint8_t unit) {
    std::vector<uint8_t> m = message({0x02, 0x20, unit});
    // Two equal runs of 128 bytes, 16 for each cable; with unit 8 the values go from 8 to 15. The
    // whole message comes to 573 bytes, and its fields are known only by position, so their order
    // and lengths must stay.
    for (int twice = 0; twice < 2; ++twice)
        for (int cable = 0; cable < 8; ++cable) m.insert(m.end(), 16, uint8_t(cable + unit));
    m.insert(m.end(), 256, 0x00);
    m.insert(m.end(), 8, 0x24);
    m.insert(m.end(), 8, 0x00);
    for (int n = 0; n < 8; ++n) m.insert(m.end(), {0x00, 0x00, 0x10});
    m.insert(m.end(), {0x7F, 0x7F, 0x70, 0x7F, 0x7F, 0x70, 0x3C});
    m.insert(m.end(), 6, 0x00);
    m.push_back(0xF7);
    return send(m);
}

bool send_sync(int mode, int port) {
    const bool time_code = mode == 2;
    std::vector<uint8_t> m =
        message({0x02, 0x0D, unit_of(port), uint8_t(time_code ? 1 : 0), 0x03, 0x01});
    // Ten zeros stand where send_stripe puts its start and stop times and two further zeros, so
    // both messages are 22 bytes long.
    m.insert(m.end(), 10, 0x00);
    m.push_back(time_code ? 0x10 : 0x00);
    m.push_back(0xF7);
    return send(m);
}

bool send_stop_striping(int port) {
    return send_sync(0, port);
}

bool send_stripe(const StripeSettings& s, int port) {
    // Data bytes inside an exclusive must stay below 0x80, or they would read as status bytes; a
    // value of 200 is sent as 72.
    auto b = [](int v) { return uint8_t(v & 0x7F); };
    return send(
        message({0x02, 0x0D, unit_of(port), 0x03, b(s.rate), b(s.level), b(s.start.hours),
                 b(s.start.minutes), b(s.start.seconds), b(s.start.frames), b(s.stop.hours),
                 b(s.stop.minutes), b(s.stop.seconds), b(s.stop.frames), 0x00, 0x00, 0x10, 0xF7}));
}

} // namespace pxmtp

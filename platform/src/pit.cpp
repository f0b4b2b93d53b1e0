// The 8253: three channels with the PC's wiring. Channel 0 raises IRQ 0 through a
// PeriodicTimer, started by the first count written to it (so an idle process runs no timer
// thread) and retuned, never restarted, on later counts: a port write may come from a thread
// holding the interrupt flag, which must not wait for the timer thread. A count written after
// a control word restarts the cycle; one written while the channel counts is loaded at the end
// of the running cycle, as the rate generator does. Periods are kept in input clocks, exactly.
// Channel 2 and port 0x61 bits 0 (gate) and 1 (speaker data) make the speaker sound.
#include "platform/pit.h"

#include "machine_parts.h"
#include "platform/clock.h"
#include "platform/periodic_timer.h"
#include "platform/portbus.h"

#include <array>
#include <mutex>

namespace platform {
namespace {

constexpr uint16_t pit_base = 0x40;
constexpr uint16_t pit_control = 0x43;
constexpr uint16_t speaker_port = 0x61;

enum Access : uint8_t { latch = 0, low_only = 1, high_only = 2, low_then_high = 3 };

struct Channel {
    uint16_t count = 0; // 0 stands for 65536
    uint8_t access = low_then_high;
    uint8_t mode = 3;
    bool high_next = false;      // low-then-high flip-flop, writes
    bool read_high_next = false; // and reads
    bool latched = false;
    bool fresh = true; // a control word since the last count
    uint16_t latch_value = 0;
    uint64_t loaded_ns = 0;
};

struct Pit {
    std::mutex mutex;
    std::array<Channel, 3> channels;
    uint8_t port61 = 0;
    PeriodicTimer channel0_timer;
};

Pit& pit() {
    static Pit* instance = new Pit;
    return *instance;
}

uint32_t full_count(uint16_t count) {
    return count ? count : 65536u;
}

uint64_t period_for(uint16_t count) {
    return (uint64_t(full_count(count)) * 1000000000u + pit_input_hz / 2) / pit_input_hz;
}

// The down-counter now, from the time its count was loaded.
uint16_t current_count(const Channel& ch) {
    const uint64_t elapsed = now_ns() - ch.loaded_ns;
    // Wide: elapsed x 1193182 passes 2^64 after about 4.3 hours.
    const uint64_t input_ticks = uint64_t((unsigned __int128)elapsed * pit_input_hz / 1000000000u);
    const uint32_t n = full_count(ch.count);
    return uint16_t(n - input_ticks % n);
}

void irq0() {
    raise_irq(0);
}

void count_loaded(Pit& p, int index) {
    Channel& ch = p.channels[index];
    const bool restart = ch.fresh;
    ch.fresh = false;
    if (index != 0) {
        ch.loaded_ns = now_ns();
        return;
    }
    if (!restart && p.channel0_timer.reload(full_count(ch.count))) return;
    ch.loaded_ns = now_ns();
    const TimerPeriod period{full_count(ch.count), pit_input_hz};
    if (!p.channel0_timer.retune(period)) p.channel0_timer.start(period, irq0);
}

void write_control(Pit& p, uint8_t value) {
    const int index = value >> 6;
    if (index == 3) return; // read-back command: not on the 8253
    Channel& ch = p.channels[index];
    const uint8_t access = (value >> 4) & 3;
    if (access == latch) {
        ch.latched = true;
        ch.latch_value = current_count(ch);
        ch.read_high_next = false;
        return;
    }
    ch.access = access;
    ch.mode = (value >> 1) & 7;
    ch.fresh = true;
    ch.high_next = false;
    ch.read_high_next = false;
}

void write_count(Pit& p, int index, uint8_t value) {
    Channel& ch = p.channels[index];
    switch (ch.access) {
    case low_only:
        ch.count = value;
        break;
    case high_only:
        ch.count = uint16_t(value << 8);
        break;
    default:
        if (!ch.high_next) {
            ch.count = uint16_t((ch.count & 0xFF00) | value);
            ch.high_next = true;
            return; // the count takes effect with its high byte
        }
        ch.count = uint16_t((ch.count & 0x00FF) | (value << 8));
        ch.high_next = false;
    }
    count_loaded(p, index);
}

uint8_t read_count(Channel& ch) {
    const uint16_t value = ch.latched ? ch.latch_value : current_count(ch);
    if (ch.access == low_only) return uint8_t(value);
    if (ch.access == high_only) return uint8_t(value >> 8);
    if (!ch.read_high_next) {
        ch.read_high_next = true;
        return uint8_t(value);
    }
    ch.read_high_next = false;
    ch.latched = false;
    return uint8_t(value >> 8);
}

} // namespace

namespace detail {

bool pit_port(uint16_t port) {
    return (port >= pit_base && port <= pit_control) || port == speaker_port;
}

uint8_t pit_read(uint16_t port) {
    Pit& p = pit();
    std::lock_guard lock(p.mutex);
    if (port == speaker_port) return p.port61;
    if (port == pit_control) return 0xFF;
    return read_count(p.channels[port - pit_base]);
}

void pit_write(uint16_t port, uint8_t value) {
    Pit& p = pit();
    std::lock_guard lock(p.mutex);
    if (port == speaker_port)
        p.port61 = value;
    else if (port == pit_control)
        write_control(p, value);
    else
        write_count(p, port - pit_base, value);
}

void pit_reset() {
    Pit& p = pit();
    p.channel0_timer.stop(); // outside the mutex: a last IRQ 0 may still read the 8253
    std::lock_guard lock(p.mutex);
    p.channels = {};
    p.port61 = 0;
}

} // namespace detail

SpeakerState speaker_state() {
    Pit& p = pit();
    std::lock_guard lock(p.mutex);
    SpeakerState s;
    s.on = (p.port61 & 3) == 3;
    s.divisor = p.channels[2].count;
    return s;
}

uint32_t pit_channel0_count() {
    Pit& p = pit();
    std::lock_guard lock(p.mutex);
    return p.channels[0].count;
}

bool pit_channel0_defer(uint64_t until_ns) {
    return pit().channel0_timer.defer(until_ns);
}

uint64_t pit_channel0_period_ns() {
    Pit& p = pit();
    std::lock_guard lock(p.mutex);
    return period_for(p.channels[0].count);
}

} // namespace platform

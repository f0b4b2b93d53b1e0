// The two 8259s in their PC configuration: fully nested priorities (IRQ 0 highest, the slave's
// IRQ 8..15 at the cascade line 2), non-specific and specific end-of-interrupt, mask registers,
// and the OCW3 choice of reading the request or in-service register.
#include "machine_parts.h"

#include <mutex>

namespace platform::detail {
namespace {

constexpr uint8_t cascade_line = 2;
constexpr uint8_t master_vector_base = 0x08;
constexpr uint8_t slave_vector_base = 0x70;

struct Pic {
    uint8_t imr;
    uint8_t irr = 0;
    uint8_t isr = 0;
    bool read_isr = false;
};

struct Controllers {
    std::mutex mutex;
    Pic master{0xB8};
    Pic slave{0xFF};
};

Controllers& controllers() {
    static Controllers* instance = new Controllers;
    return *instance;
}

int lowest_bit(uint8_t bits) {
    for (int i = 0; i < 8; ++i)
        if (bits & (1u << i)) return i;
    return -1;
}

// The request this controller would pass on: unmasked and of higher priority than everything
// in service (a line in service blocks itself and every lower one).
int best_request(const Pic& pic, uint8_t requests) {
    const int req = lowest_bit(uint8_t(requests & ~pic.imr));
    if (req < 0) return -1;
    const int busy = lowest_bit(pic.isr);
    return (busy < 0 || req < busy) ? req : -1;
}

struct Choice {
    int master = -1;
    int slave = -1;
};

Choice choose(const Controllers& c) {
    Choice ch;
    ch.slave = best_request(c.slave, c.slave.irr);
    const uint8_t lines = uint8_t(c.master.irr | (ch.slave >= 0 ? 1u << cascade_line : 0u));
    ch.master = best_request(c.master, lines);
    return ch;
}

void end_of_interrupt(Pic& pic, uint8_t command) {
    const uint8_t kind = command & 0xE0;
    if (kind == 0x20) { // non-specific: the highest priority in service
        const int bit = lowest_bit(pic.isr);
        if (bit >= 0) pic.isr &= uint8_t(~(1u << bit));
    } else if (kind == 0x60) { // specific
        pic.isr &= uint8_t(~(1u << (command & 7)));
    }
}

void write_command(Pic& pic, uint8_t value) {
    if (value & 0x10) return;     // initialisation words: the BIOS layout is fixed here
    if ((value & 0x18) == 0x08) { // OCW3
        if (value & 0x02) pic.read_isr = value & 0x01;
        return;
    }
    end_of_interrupt(pic, value);
}

} // namespace

bool pic_port(uint16_t port) {
    return port == 0x20 || port == 0x21 || port == 0xA0 || port == 0xA1;
}

uint8_t pic_read(uint16_t port) {
    Controllers& c = controllers();
    std::lock_guard lock(c.mutex);
    Pic& pic = port < 0xA0 ? c.master : c.slave;
    if (port & 1) return pic.imr;
    return pic.read_isr ? pic.isr : pic.irr;
}

void pic_write(uint16_t port, uint8_t value) {
    Controllers& c = controllers();
    std::lock_guard lock(c.mutex);
    Pic& pic = port < 0xA0 ? c.master : c.slave;
    if (port & 1)
        pic.imr = value;
    else
        write_command(pic, value);
}

void pic_request(int irq) {
    if (irq == cascade_line) irq = 9; // the bus's IRQ 2 line arrives at the slave as IRQ 9
    if (irq < 0 || irq > 15) return;
    Controllers& c = controllers();
    std::lock_guard lock(c.mutex);
    if (irq < 8)
        c.master.irr |= uint8_t(1u << irq);
    else
        c.slave.irr |= uint8_t(1u << (irq - 8));
}

int pic_acknowledge_next() {
    Controllers& c = controllers();
    std::lock_guard lock(c.mutex);
    const Choice ch = choose(c);
    if (ch.master < 0) return -1;
    c.master.isr |= uint8_t(1u << ch.master);
    if (ch.master == cascade_line && ch.slave >= 0) {
        c.slave.irr &= uint8_t(~(1u << ch.slave));
        c.slave.isr |= uint8_t(1u << ch.slave);
        return slave_vector_base + ch.slave;
    }
    c.master.irr &= uint8_t(~(1u << ch.master));
    return master_vector_base + ch.master;
}

bool pic_has_deliverable() {
    Controllers& c = controllers();
    std::lock_guard lock(c.mutex);
    return choose(c).master >= 0;
}

void pic_reset() {
    Controllers& c = controllers();
    std::lock_guard lock(c.mutex);
    c.master = Pic{0xB8};
    c.slave = Pic{0xFF};
}

} // namespace platform::detail

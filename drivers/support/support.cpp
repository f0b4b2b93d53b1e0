/*
 * Implements the bounded wait and the interrupt controller work beneath the port drivers. A line
 * is hooked by saving its old vector, installing the handler and unmasking it; unhooking needs
 * that saved vector back.
 */
#include "support.h"

#include "platform/clock.h"

#include <atomic>
#include <cstring>

namespace drivers {
namespace {

// Polls allowed while virtual time stands still: enough for any device model that becomes
// ready by itself, small enough that a dead interface fails a test at once.
constexpr uint32_t stalled_poll_limit = 1000;

uint16_t mask_port(uint8_t irq) {
    return irq < 8 ? 0x21 : 0xA1;
}
uint8_t mask_bit(uint8_t irq) {
    return uint8_t(1u << (irq & 7));
}

} // namespace

bool wait_until_impl(bool (*ready)(void*), void* context, uint32_t timeout_ms) {
    const bool virtual_time = platform::test_clock::enabled();
    const uint32_t start = platform::ms_counter();
    uint32_t last = start;
    uint32_t still = 0;
    for (;;) {
        if (ready(context)) return true;
        const uint32_t now = platform::ms_counter();
        // Unsigned subtraction stays right when the counter wraps. Readiness is tested first, so a
        // condition met late still succeeds.
        if (now - start > timeout_ms) return false;
        if (now != last) {
            last = now;
            still = 0;
        } else if (virtual_time && ++still >= stalled_poll_limit) {
            return false;
        }
    }
}

void delay_loop(uint32_t turns) {
    // A compiler barrier per turn keeps the loop from being folded away.
    for (uint32_t n = 0; n < turns; ++n) std::atomic_signal_fence(std::memory_order_seq_cst);
}

void set_port_name(PORTDRIVER* record, const char* name) {
    std::memset(record->port_name, 0, sizeof record->port_name);
    std::strncpy(record->port_name, name, sizeof record->port_name - 1);
}

int usable_irq(int irq) {
    if (irq == 2) return 9;
    return (irq >= 3 && irq <= 7) || (irq >= 9 && irq <= 15) ? irq : -1;
}

uint8_t irq_vector(uint8_t irq) {
    // IRQ 7 gives vector 0x0F and IRQ 9 gives 0x71.
    return uint8_t(irq < 8 ? irq + 0x08 : irq + 0x68);
}

void hook_irq(uint8_t irq, platform::InterruptHandler handler, platform::InterruptHandler& saved) {
    platform::InterruptGuard guard;
    saved = platform::get_interrupt_vector(irq_vector(irq));
    // The handler goes in before the line is unmasked, so the first interrupt already finds it.
    platform::set_interrupt_vector(irq_vector(irq), handler);
    platform::outp(mask_port(irq), uint8_t(platform::inp(mask_port(irq)) & ~mask_bit(irq)));
}

void mask_irq(uint8_t irq) {
    platform::InterruptGuard guard;
    platform::outp(mask_port(irq), uint8_t(platform::inp(mask_port(irq)) | mask_bit(irq)));
}

void unhook_irq(uint8_t irq, platform::InterruptHandler saved) {
    platform::InterruptGuard guard;
    // Masked first, so the line can't interrupt while its vector changes.
    mask_irq(irq);
    platform::set_interrupt_vector(irq_vector(irq), saved);
}

void end_of_interrupt(uint8_t irq) {
    // Lines on the second controller arrive through the first, so both need the command.
    if (irq > 8) platform::outp(0xA0, 0x20);
    platform::outp(0x20, 0x20);
}

} // namespace drivers

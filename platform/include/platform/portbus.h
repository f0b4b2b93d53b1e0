// The emulated PC I/O-port bus: inp/outp, interrupt vectors, the interrupt flag, and the 8259
// interrupt controllers (0x20/0x21 master, 0xA0/0xA1 slave) that deliver device IRQs.
//
// Interrupt handlers run on the thread that raises the IRQ (a device's thread, the timer
// thread, or a test), one at a time: delivery holds the machine's interrupt lock, which
// disable_interrupts() also takes, so code between disable and enable is never interrupted.
// Raising never waits for that lock: a request that cannot be delivered at once stays pending
// and runs on the thread that next enables interrupts, unmasks its line or ends an interrupt
// (as on the PC, where an interrupt runs on whatever code is current when the flag comes back).
#pragma once
#include <cstdint>

namespace platform {

uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);

using InterruptHandler = void (*)();
// Vectors 0x08..0x0F are IRQ 0..7 on the master controller, 0x70..0x77 IRQ 8..15 on the slave.
InterruptHandler get_interrupt_vector(uint8_t vector);
void set_interrupt_vector(uint8_t vector, InterruptHandler handler);

// The processor's interrupt flag. Nestable; recursive on the same thread.
void disable_interrupts();
void enable_interrupts();
// Disables interrupts only if no other thread has them disabled; true when it did (then
// enable_interrupts undoes it). For a timer thread that must never wait for a client.
bool try_disable_interrupts();
class InterruptGuard {
  public:
    InterruptGuard() { disable_interrupts(); }
    ~InterruptGuard() { enable_interrupts(); }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// A device on the bus answers reads and writes of its port range (offsets from its base).
class PortDevice {
  public:
    virtual ~PortDevice() = default;
    virtual uint8_t port_read(uint16_t offset) = 0;
    virtual void port_write(uint16_t offset, uint8_t value) = 0;
};

// Ranges may not overlap; returns false if they would. A port no device answers reads 0xFF.
bool attach_device(uint16_t base, uint16_t count, PortDevice* device);
void detach_device(PortDevice* device);

// Device side: asserts an IRQ line. If the line is unmasked and not in service, the handler at
// its vector runs now, on this thread; otherwise the request stays pending until the mask bit
// is cleared or the end-of-interrupt arrives. Handlers acknowledge with 0x20 to port 0x20
// (and to 0xA0 first for IRQ 8..15).
void raise_irq(int irq);

// Returns the machine to its power-on state: no devices but the controllers and the 8253,
// default vectors (interrupt 8 counts BIOS ticks), master mask 0xB8, slave mask 0xFF.
void reset_machine();
// BIOS clock ticks counted by the default interrupt-8 handler (the chained system clock).
uint32_t bios_tick_count();

} // namespace platform

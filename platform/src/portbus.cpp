// The port bus: port dispatch, interrupt vectors, the interrupt flag and IRQ delivery.
//
// The interrupt flag is a recursive lock held by whoever has interrupts off: a thread between
// disable_interrupts and enable_interrupts, or a thread running a handler. Raising an IRQ never
// waits for it: a request that cannot be delivered now stays pending in the controller and is
// delivered by the thread that next lets go of the flag, unmasks the line or ends an interrupt.
// So the timer thread never blocks on a client, and a client may stop a timer while holding
// the flag without deadlock.
#include "platform/portbus.h"

#include "machine_parts.h"

#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

class InterruptFlag {
  public:
    void acquire() {
        if (owner_.load() == std::this_thread::get_id()) {
            ++depth_;
            return;
        }
        mutex_.lock();
        owner_.store(std::this_thread::get_id());
        depth_ = 1;
    }
    bool try_acquire() {
        if (owner_.load() == std::this_thread::get_id()) {
            ++depth_;
            return true;
        }
        if (!mutex_.try_lock()) return false;
        owner_.store(std::this_thread::get_id());
        depth_ = 1;
        return true;
    }
    bool held_here() const { return owner_.load() == std::this_thread::get_id(); }
    void release() {
        if (--depth_ > 0) return;
        owner_.store(std::thread::id());
        mutex_.unlock();
    }

  private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0; // touched by the owner only
};

struct Attached {
    uint16_t base;
    uint16_t count;
    PortDevice* device;
};

struct Bus {
    InterruptFlag flag;
    std::array<std::atomic<InterruptHandler>, 256> vectors{};
    // Held while a device answers, so that detach_device waits for calls in progress; recursive
    // because a device's write can raise an IRQ whose handler reads the bus again.
    std::recursive_mutex devices_mutex;
    std::vector<Attached> devices;
    std::atomic<uint32_t> bios_ticks{0};
};

Bus& bus() {
    static Bus* instance = new Bus; // device threads may still run during static destruction
    return *instance;
}

// Explicit disable_interrupts calls outstanding on this thread; handlers run with it at 0, so
// a request raised inside a handler after its end-of-interrupt nests, as on the PC.
thread_local int interrupts_disabled = 0;

void bios_timer_handler() {
    bus().bios_ticks.fetch_add(1, std::memory_order_relaxed);
    outp(0x20, 0x20);
}

void master_default_handler() {
    outp(0x20, 0x20);
}

void slave_default_handler() {
    outp(0xA0, 0x20);
    outp(0x20, 0x20);
}

void set_default_vectors(Bus& b) {
    for (auto& v : b.vectors) v.store(nullptr);
    b.vectors[0x08].store(bios_timer_handler);
    for (int v = 0x09; v <= 0x0F; ++v) b.vectors[v].store(master_default_handler);
    for (int v = 0x70; v <= 0x77; ++v) b.vectors[v].store(slave_default_handler);
}

struct DefaultVectors {
    DefaultVectors() { set_default_vectors(bus()); }
} default_vectors;

void run_handler(int vector) {
    InterruptHandler handler = bus().vectors[vector].load();
    if (handler) {
        handler();
    } else if (vector >= 0x70) { // nobody home: end the interrupt so the line is not stuck
        slave_default_handler();
    } else {
        master_default_handler();
    }
}

bool built_in(uint16_t port) {
    return detail::pic_port(port) || detail::pit_port(port);
}

bool overlaps(uint16_t a, uint16_t an, uint16_t b, uint16_t bn) {
    return uint32_t(a) < uint32_t(b) + bn && uint32_t(b) < uint32_t(a) + an;
}

} // namespace

namespace detail {

void deliver_pending() {
    Bus& b = bus();
    while (interrupts_disabled == 0 && pic_has_deliverable()) {
        if (!b.flag.try_acquire()) return; // the holder delivers when it lets go
        for (int vector = pic_acknowledge_next(); vector >= 0; vector = pic_acknowledge_next())
            run_handler(vector);
        b.flag.release();
        if (b.flag.held_here()) return; // still inside an outer handler: it carries on
    }
}

} // namespace detail

uint8_t inp(uint16_t port) {
    if (detail::pic_port(port)) return detail::pic_read(port);
    if (detail::pit_port(port)) return detail::pit_read(port);
    Bus& b = bus();
    std::lock_guard lock(b.devices_mutex);
    for (const Attached& a : b.devices)
        if (port >= a.base && port - a.base < a.count) return a.device->port_read(port - a.base);
    return 0xFF;
}

void outp(uint16_t port, uint8_t value) {
    if (detail::pic_port(port)) {
        detail::pic_write(port, value);
        detail::deliver_pending(); // an unmask or an end-of-interrupt can free a request
        return;
    }
    if (detail::pit_port(port)) {
        detail::pit_write(port, value);
        return;
    }
    Bus& b = bus();
    std::lock_guard lock(b.devices_mutex);
    for (const Attached& a : b.devices) {
        if (port >= a.base && port - a.base < a.count) {
            a.device->port_write(port - a.base, value);
            return;
        }
    }
}

InterruptHandler get_interrupt_vector(uint8_t vector) {
    return bus().vectors[vector].load();
}

void set_interrupt_vector(uint8_t vector, InterruptHandler handler) {
    bus().vectors[vector].store(handler);
}

void disable_interrupts() {
    bus().flag.acquire();
    ++interrupts_disabled;
}

bool try_disable_interrupts() {
    if (!bus().flag.try_acquire()) return false;
    ++interrupts_disabled;
    return true;
}

void enable_interrupts() {
    if (interrupts_disabled == 0) return; // unbalanced: the flag is not ours to release
    --interrupts_disabled;
    bus().flag.release();
    detail::deliver_pending();
}

bool attach_device(uint16_t base, uint16_t count, PortDevice* device) {
    if (!device || count == 0 || uint32_t(base) + count > 0x10000) return false;
    for (uint32_t p = base; p < uint32_t(base) + count; ++p)
        if (built_in(uint16_t(p))) return false;
    Bus& b = bus();
    std::lock_guard lock(b.devices_mutex);
    for (const Attached& a : b.devices)
        if (a.device == device || overlaps(base, count, a.base, a.count)) return false;
    b.devices.push_back({base, count, device});
    return true;
}

void detach_device(PortDevice* device) {
    Bus& b = bus();
    std::lock_guard lock(b.devices_mutex);
    std::erase_if(b.devices, [device](const Attached& a) { return a.device == device; });
}

void raise_irq(int irq) {
    detail::pic_request(irq);
    detail::deliver_pending();
}

void reset_machine() {
    detail::pit_reset(); // first: it waits for the channel 0 thread, which must not be blocked
    Bus& b = bus();
    InterruptGuard guard;
    {
        std::lock_guard lock(b.devices_mutex);
        b.devices.clear();
    }
    detail::pic_reset();
    set_default_vectors(b);
    b.bios_ticks.store(0);
}

uint32_t bios_tick_count() {
    return bus().bios_ticks.load();
}

} // namespace platform

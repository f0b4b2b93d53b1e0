// What the interface drivers share: bounded waits on the millisecond counter, the IRQ line's
// vector and mask, and the receive ring that hands bytes to the manager's callback.
#pragma once
#include "drivers/portdriver.h"
#include "platform/portbus.h"

#include <atomic>
#include <cstdint>

namespace drivers {

constexpr uint32_t wait_timeout_ms = 100;

// Polls ready() until it is true; false once more than timeout_ms have passed on the counter.
// Under the test clock the counter moves only when a test moves it, so there a wait also gives
// up after a fixed number of polls that see it stand still.
bool wait_until_impl(bool (*ready)(void*), void* context, uint32_t timeout_ms);
template <typename Ready> bool wait_until(Ready ready, uint32_t timeout_ms = wait_timeout_ms) {
    return wait_until_impl([](void* c) { return bool((*static_cast<Ready*>(c))()); }, &ready,
                           timeout_ms);
}
// Busy-waits `turns` empty loop turns (the MIDIATOR's pulse delay).
void delay_loop(uint32_t turns);

// Clears the record's name field and writes `name` there (it must fit, with its terminator).
void set_port_name(PORTDRIVER* record, const char* name);

// IRQ 2 arrives as IRQ 9 on an AT; 0, 1 and 8 belong to the system. -1 when not usable.
int usable_irq(int irq);
uint8_t irq_vector(uint8_t irq);
void hook_irq(uint8_t irq, platform::InterruptHandler handler, platform::InterruptHandler& saved);
void unhook_irq(uint8_t irq, platform::InterruptHandler saved);
void mask_irq(uint8_t irq);
void end_of_interrupt(uint8_t irq);

// A receive ring with its delivery: bytes are stored at interrupt time; the outermost handler
// sends the early end-of-interrupt and hands every byte to the callback in order, while a
// nested interrupt only stores. Touched only by handlers, which the machine runs one at a time.
template <uint16_t Size> struct ReceiveRing {
    uint8_t bytes[Size] = {};
    uint16_t write = 0;
    uint16_t read = 0;
    bool delivering = false;
    std::atomic<MidiInCallback> callback{nullptr};
    std::atomic<int16_t> manager_port{0};
    std::atomic<bool> enabled{false};
    std::atomic<bool> bound{false}; // SetInCallBack named this input

    // Drops the byte when input is off or no one listens.
    void store(uint8_t byte, uint8_t irq) {
        const MidiInCallback cb = callback.load(std::memory_order_acquire);
        if (!enabled.load(std::memory_order_relaxed) || !cb) return;
        bytes[write] = byte;
        write = uint16_t((write + 1) % Size);
        if (delivering) return;
        delivering = true;
        end_of_interrupt(irq);
        const int16_t port = manager_port.load(std::memory_order_relaxed);
        while (read != write) {
            const uint8_t b = bytes[read];
            read = uint16_t((read + 1) % Size);
            cb(int16_t(b), port);
        }
        delivering = false;
    }
    // SetInCallBack: names the manager's port for this input and its callback.
    void bind(MidiInCallback cb, int16_t port) {
        manager_port.store(port);
        callback.store(cb, std::memory_order_release);
        bound.store(true);
    }
    void clear() {
        platform::InterruptGuard guard;
        write = read = 0;
        delivering = false;
    }
};

// SetInCallBack for a driver with one ring per input: 0 for an input it does not have.
template <uint16_t Size, int Count>
int16_t bind_input(ReceiveRing<Size> (&rings)[Count], MidiInCallback callback, int16_t manager_port,
                   int16_t input) {
    if (input < 0 || input >= Count) return 0;
    rings[input].bind(callback, manager_port);
    return 1;
}

// ActivateIn for a driver with one ring per input: every input bound to that manager port.
template <uint16_t Size, int Count>
void activate_inputs(ReceiveRing<Size> (&rings)[Count], int16_t manager_port, int16_t flag) {
    for (auto& ring : rings)
        if (ring.bound.load() && ring.manager_port.load() == manager_port)
            ring.enabled.store((flag & 0xFF) != 0);
}

} // namespace drivers

// The timer: the multimedia timer of "mmsystem.so" when the settings ask for it, otherwise the
// interval timer (8253 channel 0) hooked at interrupt 8, chaining the system clock's handler.
#include "state.h"

#include "platform/clock.h"
#include "platform/pit.h"
#include "platform/portbus.h"
#include "platform/profile.h"

#include <atomic>
#include <cstdio>

namespace midiplx {

namespace {

constexpr uint8_t timer_vector = 0x08;
constexpr uint32_t time_periodic = 1;

// Interrupt 8 while hooked: end of interrupt at once, the tick, then the chained system clock
// about 18.2 times a second.
void int8_handler() {
    platform::outp(0x20, 0x20);
    ManagerState* m = active_manager();
    if (m) m->system_timer_interrupt();
}

// Ticks the multimedia timer entry could not run because a client held the interrupt lock.
std::atomic<uint32_t> pending_ticks{0};

// The timer thread never waits for a lock a client may hold: a tick that finds it taken is left
// pending and the next entry runs it. The clock reads the time elapsed, so nothing is lost.
void mm_timer_entry(uint32_t id, uint32_t msg, uintptr_t user, uintptr_t dw1, uintptr_t dw2) {
    (void)id, (void)msg, (void)user, (void)dw1, (void)dw2;
    if (!platform::try_disable_interrupts()) {
        pending_ticks.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    pending_ticks.store(0, std::memory_order_relaxed);
    ManagerState* m = active_manager();
    if (m && m->timer_installed && m->use_multimedia) m->tick();
    platform::enable_interrupts();
}

void write_pit_count(uint16_t count) {
    platform::outp(0x40, uint8_t(count & 0xFF));
    platform::outp(0x40, uint8_t(count >> 8));
}

template <class T> void bind(T& fn, platform::ModuleHandle m, const char* name) {
    fn = reinterpret_cast<T>(platform::module_symbol(m, name));
}

} // namespace

// A count written while channel 0 counts is loaded at the end of the cycle after this one:
// each interrupt writes the count two cycles ahead, when it differs from the last.
void ManagerState::system_timer_interrupt() {
    if (!hooked) return;
    const uint16_t next = next_pit_count();
    if (next != pit_register) {
        write_pit_count(next);
        pit_register = next;
    }
    tick();
    if (--chain_count == 0) {
        chain_count = chain_reload;
        if (saved_int8) saved_int8();
    }
}

uint16_t ManagerState::next_pit_count() {
    // One period is timer_period x 1193182 thousandths of an input clock; counts are whole,
    // and what they ran ahead is owed back by the next.
    const uint64_t owed = uint64_t(clock.period_ms()) * platform::pit_input_hz - pit_surplus;
    const uint64_t count = (owed + 999) / 1000;
    pit_surplus = uint32_t(count * 1000 - owed);
    return uint16_t(count);
}

void ManagerState::bind_multimedia_timer() {
    if (platform::get_profile_int("MIDIPlx.Timer", "Multimedia", 0, "MPlxDemo.INI") != 1) return;
    platform::ModuleHandle m = platform::load_module("mmsystem.so");
    if (!m) return;
    mm.module = m;
    mm.getdevcaps = platform::module_symbol(m, "timeGetDevCaps");
    bind(mm.begin_period, m, "timeBeginPeriod");
    bind(mm.end_period, m, "timeEndPeriod");
    bind(mm.set_event, m, "timeSetEvent");
    bind(mm.kill_event, m, "timeKillEvent");
    bind(mm.defer_event, m, "timeDeferEvent");
    use_multimedia = mm.usable();
}

void ManagerState::free_multimedia_timer() {
    if (mm.module) platform::free_module(mm.module);
    mm = MmTimerApi{};
    use_multimedia = false;
}

int16_t ManagerState::install_timer(int16_t period, uint16_t dialog) {
    // A period outside 1..54 ms has no 16-bit interval-timer count.
    if (timer_installed || period < 1 || period > 54) return 0;
    chain_reload = uint8_t(55 / period);
    clock.set_period(uint16_t(period));
    if (dialog) {
        char text[48];
        std::snprintf(text, sizeof text,
                      use_multimedia ? "Multimedia Timer (%d)" : "System Timer (%d)", period);
        std::string detail = text;
        unlocked([&] {
            host.presenter().set_item_text(hello_stage, "Installing:");
            host.presenter().set_item_text(hello_detail, detail);
        });
        if (timer_installed) return 0; // installed meanwhile by another caller
    }
    clock.start_periods(platform::now_ns());
    if (use_multimedia) {
        mm.begin_period(uint32_t(period));
        // Marked installed first: the first event may come before timeSetEvent returns.
        timer_installed = true;
        uint32_t id = unlocked(
            [&] { return mm.set_event(uint32_t(period), 1, &mm_timer_entry, 0, time_periodic); });
        if (!id) {
            timer_installed = false;
            mm.end_period(uint32_t(period));
            return 0;
        }
        mm_event = id;
        return 1;
    }
    saved_int8 = platform::get_interrupt_vector(timer_vector);
    chain_count = 54;
    hooked = true;
    platform::set_interrupt_vector(timer_vector, &int8_handler);
    // The first count starts the first cycle; the second is loaded at its end.
    pit_surplus = 0;
    platform::outp(0x43, 0x36);
    write_pit_count(next_pit_count());
    pit_register = next_pit_count();
    write_pit_count(pit_register);
    timer_installed = true;
    return 1;
}

void ManagerState::remove_timer() {
    if (!timer_installed) return;
    timer_installed = false;
    if (use_multimedia) {
        uint32_t id = mm_event;
        mm_event = 0;
        // Unlocked: killing the event waits for a callback that may be waiting for the lock.
        unlocked([&] { mm.kill_event(id); });
        mm.end_period(clock.period_ms());
        return;
    }
    platform::outp(0x43, 0x36);
    platform::outp(0x40, 0);
    platform::outp(0x40, 0);
    platform::set_interrupt_vector(timer_vector, saved_int8);
    hooked = false;
}

} // namespace midiplx

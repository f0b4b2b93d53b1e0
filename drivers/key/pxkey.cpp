// PXKEY: the Key MIDIATOR MS-101, MS-103 and MS-124 on a serial port. The interface takes
// 7 data bits: a status byte is announced by three pulses on the modem-control lines that also
// carry its output port, and comes back in with its eighth bit on DCD.
#include "drivers/portdriver.h"
#include "model_dialog.h"
#include "support.h"

#include "platform/bios_data.h"
#include "platform/clock.h"
#include "platform/portbus.h"
#include "platform/profile.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr uint16_t ring_size = 2048;
constexpr char port_name[] = "MIDIATOR";
constexpr char settings_file[] = "MIDIPlx.INI";
constexpr char settings_section[] = "MIDIPlx.MIDIATOR";
constexpr int max_outputs = 4;
constexpr uint32_t default_pulse_delay = 10;
constexpr uint32_t settle_ms = 220;
// Interrupts one handler call serves at most: a line that never reads "none pending" (a port
// nobody answers, a FIFO that reports itself) cannot keep the handler forever.
constexpr int max_interrupts_per_call = 64;

enum Register : uint16_t {
    data = 0,
    enable = 1,
    ident = 2,
    line = 3,
    modem = 4,
    line_status = 5,
    modem_status = 6
};

struct Driver {
    std::atomic<int16_t> state{0};
    uint16_t base = 0x2F8;
    uint8_t irq = 3;
    uint32_t pulse_delay = default_pulse_delay;
    int outputs = 1;
    int bios_entry = -1;
    std::atomic<int16_t> current_port{-1};
    uint8_t last_status[max_outputs] = {};
    drivers::ReceiveRing<ring_size> ring;
    platform::InterruptHandler saved_vector = nullptr;
};

Driver driver;

uint8_t in(Register r) {
    return platform::inp(uint16_t(driver.base + r));
}
void out(Register r, uint8_t value) {
    platform::outp(uint16_t(driver.base + r), value);
}

void receive_handler() {
    for (int n = 0; n < max_interrupts_per_call && !(in(ident)&0x01); ++n) {
        const uint8_t m = in(modem_status);
        if (in(line_status)&0x01) {
            const uint8_t byte = in(data);
            driver.ring.store(uint8_t((m & 0x80) | (byte & 0x7F)), driver.irq);
        }
    }
    drivers::end_of_interrupt(driver.irq);
}

void pause_ms(uint32_t ms) {
    // Virtual time moves only when a test moves it; the interface is settled at once there.
    if (!platform::test_clock::enabled())
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int output_count() {
    int count = platform::get_profile_int(settings_section, "OutPorts", 0, settings_file);
    if (count > 0) return count > max_outputs ? max_outputs : count;
    count = pxkey::ask_model();
    char text[8];
    std::snprintf(text, sizeof text, "%d", count);
    platform::write_profile_string(settings_section, "OutPorts", text, settings_file);
    return count;
}

// An 8250 answers with bits 4 and 5 of its identification register clear and keeps its line
// control; a port nobody answers reads 0xFF everywhere.
bool uart_present() {
    if (in(ident)&0x30) return false;
    out(line, 0x03);
    return in(line) == 0x03;
}

void start_uart() {
    out(enable, 0);
    out(line, 0x80);
    out(data, 4);   // divisor low
    out(enable, 0); // divisor high
    out(line, 0x02);
    out(modem, 0x01);
    pause_ms(settle_ms);
    in(modem_status);
    in(data);
    in(data);
    in(ident);
    out(modem, 0x09);
    out(enable, 0x09);
}

bool transmitter_ready() {
    return drivers::wait_until(
        [] { return (in(line_status)&0x60) == 0x60 && (in(modem_status)&0x40) == 0; });
}

void pulse(int r) {
    out(modem, uint8_t(8 + 2 * r));
    drivers::delay_loop(driver.pulse_delay);
    out(modem, uint8_t(9 + 2 * r));
    drivers::delay_loop(driver.pulse_delay);
}

void announce_status(int port) {
    pulse(1);
    pulse((port >> 1) & 1);
    pulse(port & 1);
}

__attribute__((destructor)) void unload_library() {
    WEP(0);
}

} // namespace

extern "C" {

int16_t InstallMIDIPort(int16_t irq, uint16_t base, uint16_t delay, PORTDRIVER* record) {
    if (driver.state.load() != 0) return 1;
    if (!record) return 0;
    drivers::set_port_name(record, port_name);
    record->in_port_count = record->out_port_count = 0;
    record->caps_a = record->caps_b = record->no_thru = 0;
    const int line_irq = drivers::usable_irq(irq);
    if (line_irq < 0) return 0;
    driver.base = base;
    driver.irq = uint8_t(line_irq);
    driver.pulse_delay = delay == 0 ? default_pulse_delay : delay;
    if (!uart_present()) return 0;
    driver.outputs = output_count();
    // Nothing else may use the port while the interface has it.
    driver.bios_entry = platform::find_bios_serial_port(base);
    if (driver.bios_entry >= 0) platform::write_bios_word(uint16_t(2 * driver.bios_entry), 0);
    drivers::mask_irq(driver.irq);
    start_uart();
    driver.current_port.store(-1);
    std::memset(driver.last_status, 0, sizeof driver.last_status);
    driver.ring.clear();
    drivers::hook_irq(driver.irq, receive_handler, driver.saved_vector);
    record->in_port_count = 1;
    record->out_port_count = int16_t(driver.outputs);
    driver.state.store(2);
    return 1;
}

void RemoveMIDIPort(void) {
    if (driver.state.exchange(0) == 0) return;
    if (driver.bios_entry >= 0)
        platform::write_bios_word(uint16_t(2 * driver.bios_entry), driver.base);
    drivers::mask_irq(driver.irq);
    out(enable, 0);
    out(modem, 0);
    drivers::unhook_irq(driver.irq, driver.saved_vector);
}

void WEP(int16_t) {
    RemoveMIDIPort();
}

int16_t SendPortByte(int16_t value, int16_t port) {
    if (driver.state.load() == 0) return 0;
    const uint8_t byte = uint8_t(value);
    const int p = (port >= 0 && port < driver.outputs) ? port : 0;
    if (!transmitter_ready()) return 0;
    if (byte & 0x80) {
        announce_status(p);
        driver.current_port.store(int16_t(p));
        if (byte < 0xF0) driver.last_status[p] = byte;
        if (byte >= 0xF0 && byte < 0xF8) driver.last_status[p] = 0;
    } else if (p != driver.current_port.load() && driver.last_status[p]) {
        // The interface sends data bytes where its last status went: a data byte for another
        // port first restores that port's running status there.
        announce_status(p);
        out(data, driver.last_status[p] & 0x7F);
        driver.current_port.store(int16_t(p));
        if (!transmitter_ready()) return 0;
    }
    out(data, byte & 0x7F);
    return 1;
}

int16_t SetSync(int16_t, int16_t) {
    return 1;
}

int16_t ActivateSync(void) {
    return 0;
}

int16_t SetInCallBack(MidiInCallback callback, int16_t manager_port, int16_t) {
    driver.ring.bind(callback, manager_port);
    return 1;
}

void ActivateIn(int16_t, int16_t flag) {
    driver.ring.enabled.store((flag & 0xFF) != 0);
}

} // extern "C"

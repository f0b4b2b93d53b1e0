// PXMQX: the Music Quest MQX-32M driver. Installs and moves bytes as the MPU-401 driver does
// (UART mode, one input, the outputs its port mask reports) and programs the interface's own
// synchronisation through its acknowledged commands, as far as its capability bits allow.
#include "drivers/portdriver.h"
#include "mpu_registers.h"
#include "support.h"

#include "platform/portbus.h"

#include <atomic>

namespace {

constexpr uint16_t ring_size = 2048;
constexpr char port_name[] = "MQX-32M/MPU";
constexpr uint8_t cap_tape_sync = 0x02;
constexpr uint8_t cap_smpte = 0x04;

struct Driver {
    std::atomic<int16_t> state{0};
    uint16_t base = 0x330;
    uint8_t irq = 9;
    uint8_t out_ports = 1;
    uint8_t caps = 0;
    std::atomic<int16_t> current_port{-1};
    std::atomic<int16_t> sync_port{0};
    // Input delivery is held off while a sync exchange reads the interface's replies.
    std::atomic<bool> suspended{false};
    drivers::ReceiveRing<ring_size> ring;
    platform::InterruptHandler saved_vector = nullptr;
};

Driver driver;

void receive_handler() {
    const uint16_t base = driver.base;
    // Bounded: a card that reads as always holding a byte (an absent one reads 0xFF, which has
    // bit 0x80 set, so this stays quiet) cannot keep the handler forever.
    for (int n = 0; n < ring_size && !driver.suspended.load(); ++n) {
        if (platform::inp(uint16_t(base + 1)) & pxmpu::status_no_input) break;
        driver.ring.store(platform::inp(base), driver.irq);
    }
    drivers::end_of_interrupt(driver.irq);
}

// The sync command sequence for a mode, or none when the interface lacks what it needs.
struct Sequence {
    uint8_t commands[4];
    int count;
};

Sequence sync_sequence(int mode, uint8_t caps) {
    Sequence s{{}, 0};
    auto add = [&s](uint8_t c) { s.commands[s.count++] = c; };
    if ((mode == 0 || mode == 1) && (caps & cap_tape_sync)) {
        if (caps & cap_smpte) add(0x3A);
        add(mode == 0 ? 0x80 : 0x82);
        add(0x3C);
        if (mode == 1) add(0x91);
    } else if (mode == 2 && (caps & cap_smpte)) {
        add(0x80);
        add(0x3D);
        add(0x2D);
    }
    return s;
}

// Runs a sequence with input held off; true when every command was acknowledged.
bool program_sync(int mode) {
    const Sequence s = sync_sequence(mode, driver.caps);
    if (s.count == 0) return true;
    const uint16_t base = driver.base;
    driver.suspended.store(true);
    bool ok = pxmpu::write_command_no_ack(base, pxmpu::command_reset);
    // The reset's own acknowledge would otherwise be taken for the next command's.
    if (ok) pxmpu::read_reply(base);
    for (int n = 0; ok && n < s.count; ++n) ok = pxmpu::write_command(base, s.commands[n]);
    // Time-code sync is switched on only once its two set-up commands were taken.
    if (ok && mode == 2) ok = pxmpu::write_command(base, 0x3B);
    const bool uart = pxmpu::write_command(base, pxmpu::command_uart);
    driver.ring.clear();
    driver.current_port.store(-1);
    driver.suspended.store(false);
    return ok && uart;
}

void fill_defaults(PORTDRIVER* record) {
    drivers::set_port_name(record, port_name);
    record->in_port_count = 1;
    record->out_port_count = 1;
    record->caps_a = record->caps_b = record->no_thru = 0;
}

__attribute__((destructor)) void unload_library() {
    WEP(0);
}

} // namespace

extern "C" {

int16_t InstallMIDIPort(int16_t irq, uint16_t base, uint16_t skip_detection, PORTDRIVER* record) {
    if (driver.state.load() != 0) return 1;
    if (!record) return 0;
    fill_defaults(record);
    const int wanted = drivers::usable_irq(irq);
    if (wanted < 0) return 0;
    driver.base = base;
    driver.irq = uint8_t(wanted);
    driver.current_port.store(-1);
    pxmpu::Detected found;
    const bool ok = pxmpu::detect_and_enter_uart(base, skip_detection != 0, found);
    driver.caps = ok ? found.caps : 0;
    driver.out_ports = 1;
    if (ok) {
        drivers::hook_irq(driver.irq, receive_handler, driver.saved_vector);
        driver.state.store(2);
        if (const uint8_t outputs = pxmpu::output_count(found.port_mask))
            driver.out_ports = outputs;
        record->out_port_count = driver.out_ports;
        pxmpu::report_caps(record, found.caps);
    }
    driver.ring.clear();
    return ok ? 1 : 0;
}

void RemoveMIDIPort(void) {
    if (driver.state.exchange(0) == 0) return;
    pxmpu::write_command(driver.base, pxmpu::command_reset);
    drivers::unhook_irq(driver.irq, driver.saved_vector);
}

void WEP(int16_t) {
    RemoveMIDIPort();
}

int16_t SendPortByte(int16_t byte, int16_t port) {
    if (driver.state.load() == 0) return 0;
    return pxmpu::send_to_port(driver.base, driver.current_port, driver.out_ports, port,
                               uint8_t(byte))
               ? 1
               : 0;
}

int16_t SetSync(int16_t mode, int16_t port) {
    if (driver.state.load() == 0) return 0;
    driver.sync_port.store((port != -1 && port >= driver.out_ports) ? 0 : port);
    return program_sync(mode) ? 1 : 0;
}

int16_t ActivateSync(void) {
    return 1;
}

int16_t SetInCallBack(MidiInCallback callback, int16_t manager_port, int16_t) {
    driver.ring.bind(callback, manager_port);
    return 1;
}

void ActivateIn(int16_t, int16_t flag) {
    driver.ring.enabled.store((flag & 0xFF) != 0);
}

} // extern "C"

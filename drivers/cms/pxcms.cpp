// The CMS card drivers: PXC401 (401-II), PXC444 (444) and PXC101 (101/104), built from this one
// source with CMS_CARD set. Each port but the MPU-style UART port 0 of the 401-II and the 444
// is a 6850 ACIA at base + 2 x port: status/control there, data one above. No port selection
// bytes are needed; each port has its own register pair.
#include "drivers/portdriver.h"
#include "mpu_registers.h"
#include "support.h"

#include "platform/driver_dialog.h"
#include "platform/portbus.h"

#include <algorithm>
#include <atomic>

#ifndef CMS_CARD
#error "CMS_CARD must be 401, 444 or 101"
#endif

namespace {

constexpr int max_ports = 4;
constexpr uint16_t ring_size = 1024;
constexpr bool has_uart = CMS_CARD != 101;
constexpr uint8_t acia_received = 0x01;
constexpr uint8_t acia_empty = 0x02;
constexpr uint8_t acia_master_reset = 0x03;
// Receive interrupt on, 8 data bits and one stop bit, clock divided by 16.
constexpr uint8_t acia_midi_mode = 0x95;

#if CMS_CARD == 401
constexpr char port_name[] = "CMS-401II";
#elif CMS_CARD == 444
constexpr char port_name[] = "CMS444";
#else
constexpr char port_name[] = "CMS101/104";
#endif

struct Driver {
    std::atomic<int16_t> state{0};
    uint16_t base = 0x300;
    uint8_t irq[2] = {5, 5}; // irq[1] serves the 401-II's port 1; the same line elsewhere
    int ports = 1;           // outputs; inputs are the same but on the 101/104 (one)
    int inputs = 1;
    int16_t sync_port = 0;
    drivers::ReceiveRing<ring_size> rings[max_ports];
    platform::InterruptHandler saved[2] = {nullptr, nullptr};
    bool two_lines = false;
};

Driver driver;

uint16_t acia_status(int port) {
    return uint16_t(driver.base + 2 * port);
}

uint8_t irq_of_port(int port) {
    return (CMS_CARD == 401 && port == 1) ? driver.irq[1] : driver.irq[0];
}

// Reads what every port on this line holds. Bounded per port, so a card that reads as
// always holding a byte (an absent one reads 0xFF) cannot keep the handler forever.
void serve(uint8_t irq) {
    for (int port = 0; port < driver.inputs; ++port) {
        if (irq_of_port(port) != irq) continue;
        auto& ring = driver.rings[port];
        for (int n = 0; n < ring_size; ++n) {
            if (has_uart && port == 0) {
                if (platform::inp(uint16_t(driver.base + 1)) & pxmpu::status_no_input) break;
                ring.store(platform::inp(driver.base), irq);
            } else {
                if (!(platform::inp(acia_status(port)) & acia_received)) break;
                ring.store(platform::inp(uint16_t(acia_status(port) + 1)), irq);
            }
        }
    }
    drivers::end_of_interrupt(irq);
}

void first_line_handler() {
    serve(driver.irq[0]);
}
void second_line_handler() {
    serve(driver.irq[1]);
}

// After a master reset a 6850 shows no byte, no empty transmitter and no interrupt; a port
// nobody answers reads 0xFF there.
bool start_acia(int port) {
    platform::outp(acia_status(port), acia_master_reset);
    if (platform::inp(acia_status(port)) & (acia_received | acia_empty | 0x80)) return false;
    platform::outp(acia_status(port), acia_midi_mode);
    return true;
}

bool start_uart() {
    return pxmpu::reset(driver.base) && pxmpu::write_command(driver.base, pxmpu::command_uart);
}

void stop_ports() {
    if (has_uart) pxmpu::write_command(driver.base, pxmpu::command_reset);
    for (int port = has_uart ? 1 : 0; port < driver.ports; ++port)
        platform::outp(acia_status(port), acia_master_reset);
}

bool start_ports() {
    if (has_uart && !start_uart()) return false;
    for (int port = has_uart ? 1 : 0; port < driver.ports; ++port) {
        if (!start_acia(port)) {
            stop_ports();
            return false;
        }
    }
    return true;
}

bool configure(int16_t p1, uint16_t base, uint16_t p3) {
    driver.base = base;
    const int first = drivers::usable_irq(p1);
    if (first < 0) return false;
    driver.irq[0] = driver.irq[1] = uint8_t(first);
    if (CMS_CARD == 401) {
        const int second = drivers::usable_irq(int16_t(p3));
        if (second < 0) return false;
        driver.irq[1] = uint8_t(second);
        driver.ports = driver.inputs = 2;
    } else {
        driver.ports = std::clamp(int(p3), 1, max_ports);
        driver.inputs = CMS_CARD == 444 ? driver.ports : 1;
    }
    driver.two_lines = driver.irq[0] != driver.irq[1];
    return true;
}

void fill_record(PORTDRIVER* record, bool ok) {
    drivers::set_port_name(record, port_name);
    record->in_port_count = int16_t(ok ? driver.inputs : 0);
    record->out_port_count = int16_t(ok ? driver.ports : 0);
    record->caps_a = record->caps_b = record->no_thru = 0;
}

__attribute__((destructor)) void unload_library() {
    WEP(0);
}

} // namespace

extern "C" {

int16_t InstallMIDIPort(int16_t p1, uint16_t base, uint16_t p3, PORTDRIVER* record) {
    if (driver.state.load() != 0) return 1;
    if (!record) return 0;
    const bool ok = configure(p1, base, p3) && start_ports();
    fill_record(record, ok);
    for (auto& ring : driver.rings) ring.clear();
    if (!ok) return 0;
    drivers::hook_irq(driver.irq[0], first_line_handler, driver.saved[0]);
    if (driver.two_lines) drivers::hook_irq(driver.irq[1], second_line_handler, driver.saved[1]);
    driver.state.store(2);
    return 1;
}

void RemoveMIDIPort(void) {
    if (driver.state.exchange(0) == 0) return;
    stop_ports();
    if (driver.two_lines) drivers::unhook_irq(driver.irq[1], driver.saved[1]);
    drivers::unhook_irq(driver.irq[0], driver.saved[0]);
}

void WEP(int16_t) {
    RemoveMIDIPort();
}

int16_t SendPortByte(int16_t byte, int16_t port) {
    if (driver.state.load() == 0 || port < 0 || port >= driver.ports) return 0;
    if (has_uart && port == 0) return pxmpu::write_data(driver.base, uint8_t(byte)) ? 1 : 0;
    const uint16_t status = acia_status(port);
    if (!drivers::wait_until([status] { return (platform::inp(status) & acia_empty) != 0; }))
        return 0;
    platform::outp(uint16_t(status + 1), uint8_t(byte));
    return 1;
}

int16_t SetSync(int16_t, int16_t port) {
    const int16_t highest = CMS_CARD == 401 ? 1 : CMS_CARD == 444 ? 3 : max_ports - 1;
    driver.sync_port = (port < 0 || port > highest) ? 0 : port;
    return 1;
}

int16_t SetInCallBack(MidiInCallback callback, int16_t manager_port, int16_t driver_port) {
    return drivers::bind_input(driver.rings, callback, manager_port, driver_port);
}

void ActivateIn(int16_t manager_port, int16_t flag) {
    drivers::activate_inputs(driver.rings, manager_port, flag);
}

#if CMS_CARD == 101
int16_t StripeTape(void) {
    platform::driver_ui().message_box("Striping is not supported by this interface.", "CMS-101/104",
                                      platform::box_icon_error);
    return 1;
}
#else
int16_t ActivateSync(void) {
    return 0;
}
#endif

} // extern "C"

// PXMPU: the MPU-401 UART driver. One interface per driver: install detects and resets it,
// puts it in UART mode and hooks its IRQ; bytes go out one at a time on the data port, with a
// port-selection command first on multi-port interfaces; received bytes come in through the
// interrupt handler and reach the manager's callback in order.
#include "drivers/portdriver.h"
#include "mpu_registers.h"
#include "support.h"

#include "platform/portbus.h"

#include <atomic>

namespace {

constexpr int16_t state_installed = 2;
constexpr uint16_t ring_size = 2048;
constexpr char port_name[] = "MPU-401/MQX";

struct Driver {
    std::atomic<int16_t> state{0};
    uint16_t base = 0x330;
    uint8_t irq = 9;
    uint8_t out_ports = 1;
    // Shared by every caller of SendPortByte: the timer, the receive callback (thru), clients.
    std::atomic<int16_t> current_port{-1};
    uint8_t sync_port = 0;
    drivers::ReceiveRing<ring_size> ring;
    platform::InterruptHandler saved_vector = nullptr;
};

Driver driver;

void receive_handler() {
    const uint16_t base = driver.base;
    while ((platform::inp(uint16_t(base + 1)) & pxmpu::status_no_input) == 0)
        driver.ring.store(platform::inp(base), driver.irq);
    drivers::end_of_interrupt(driver.irq);
}

void fill_defaults(PORTDRIVER* record) {
    drivers::set_port_name(record, port_name);
    record->in_port_count = 1;
    record->out_port_count = 1;
    record->caps_a = 0;
    record->caps_b = 0;
    record->no_thru = 0;
}

// Frees the driver when the library is unloaded, as the system's library exit would.
__attribute__((destructor)) void unload_library() {
    WEP(0);
}

} // namespace

extern "C" {

int16_t InstallMIDIPort(int16_t irq, uint16_t base, uint16_t skip_detection, PORTDRIVER* record) {
    if (driver.state.load() != 0) return 1;
    if (!record) return 0;
    fill_defaults(record);
    // Any other line would hook a vector the system itself uses (the clock, the keyboard).
    const int wanted_irq = drivers::usable_irq(irq);
    if (wanted_irq < 0) return 0;
    driver.base = base;
    driver.irq = uint8_t(wanted_irq);
    // After the reset the interface's port selection is unknown again.
    driver.current_port.store(-1);
    pxmpu::Detected found;
    // The interrupt is hooked only once the interface is in UART mode, so a failure leaves it
    // untouched.
    const bool ok = pxmpu::detect_and_enter_uart(base, skip_detection != 0, found);
    driver.out_ports = ok ? pxmpu::output_count(found.port_mask) : 1;
    if (ok) {
        drivers::hook_irq(driver.irq, receive_handler, driver.saved_vector);
        driver.state.store(state_installed);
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
    return pxmpu::send_to_port(driver.base, driver.current_port, driver.out_ports, port,
                               uint8_t(byte))
               ? 1
               : 0;
}

int16_t SetSync(int16_t, int16_t port) {
    driver.sync_port = (port != -1 && port >= driver.out_ports) ? 0 : uint8_t(port);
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

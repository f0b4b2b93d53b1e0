// PXMPU: the MPU-401 UART driver. One interface per driver: install detects and resets it,
// puts it in UART mode and hooks its IRQ; bytes go out one at a time on the data port, with a
// port-selection command first on multi-port interfaces; received bytes come in through the
// interrupt handler and reach the manager's callback in order.
#include "drivers/portdriver.h"
#include "mpu_registers.h"

#include "platform/portbus.h"

#include <atomic>
#include <bit>
#include <cstring>

namespace {

constexpr int16_t state_installed = 2;
constexpr uint16_t ring_size = 2048;
constexpr char port_name[] = "MPU-401/MQX";
constexpr uint8_t end_of_interrupt_command = 0x20;

struct Driver {
    std::atomic<int16_t> state{0};
    uint16_t base = 0x330;
    uint8_t irq = 9;
    uint8_t out_ports = 1;
    uint8_t caps = 0; // low four bits of the revision reply
    std::atomic<uint8_t> input_enabled{0};
    // Shared by every caller of SendPortByte: the timer, the receive callback (thru), clients.
    std::atomic<int16_t> current_port{-1};
    uint8_t sync_port = 0;
    // The receive ring is touched only by the interrupt handler, which the machine runs one at
    // a time (nested only on its own thread, after the early end-of-interrupt).
    uint8_t ring[ring_size] = {};
    uint16_t write_index = 0;
    uint16_t read_index = 0;
    bool delivering = false;
    std::atomic<MidiInCallback> callback{nullptr};
    std::atomic<int16_t> manager_port{0};
    platform::InterruptHandler saved_vector = nullptr;
};

Driver driver;

bool valid_irq(int irq) {
    return (irq >= 3 && irq <= 7) || (irq >= 9 && irq <= 15);
}
uint8_t irq_vector(uint8_t irq) {
    return uint8_t(irq < 8 ? irq + 0x08 : irq + 0x68);
}
uint16_t irq_mask_port(uint8_t irq) {
    return irq < 8 ? 0x21 : 0xA1;
}
uint8_t irq_mask_bit(uint8_t irq) {
    return uint8_t(1u << (irq & 7));
}

void end_of_interrupt() {
    if (driver.irq > 8) platform::outp(0xA0, end_of_interrupt_command);
    platform::outp(0x20, end_of_interrupt_command);
}

// Runs with the machine's interrupt lock held. Only the outermost call delivers; a nested
// interrupt (possible once the early end-of-interrupt is out) only stores its bytes.
void deliver_ring(MidiInCallback callback) {
    driver.delivering = true;
    end_of_interrupt();
    const int16_t port = driver.manager_port.load(std::memory_order_relaxed);
    while (driver.read_index != driver.write_index) {
        const uint8_t byte = driver.ring[driver.read_index];
        driver.read_index = uint16_t((driver.read_index + 1) % ring_size);
        callback(int16_t(byte), port);
    }
    driver.delivering = false;
}

void receive_handler() {
    const uint16_t base = driver.base;
    while ((platform::inp(uint16_t(base + 1)) & pxmpu::status_no_input) == 0) {
        const uint8_t byte = platform::inp(base);
        const MidiInCallback callback = driver.callback.load(std::memory_order_acquire);
        // Without a callback there is no one to deliver to: drop, as with input disabled.
        if (!driver.input_enabled.load(std::memory_order_relaxed) || !callback) continue;
        driver.ring[driver.write_index] = byte;
        driver.write_index = uint16_t((driver.write_index + 1) % ring_size);
        if (!driver.delivering) deliver_ring(callback);
    }
    end_of_interrupt();
}

void clear_ring() {
    platform::InterruptGuard guard;
    driver.write_index = 0;
    driver.read_index = 0;
    driver.delivering = false;
}

void hook_interrupt() {
    platform::InterruptGuard guard;
    const uint8_t vector = irq_vector(driver.irq);
    driver.saved_vector = platform::get_interrupt_vector(vector);
    platform::set_interrupt_vector(vector, receive_handler);
    const uint16_t mask_port = irq_mask_port(driver.irq);
    platform::outp(mask_port, uint8_t(platform::inp(mask_port) & ~irq_mask_bit(driver.irq)));
}

void unhook_interrupt() {
    platform::InterruptGuard guard;
    const uint16_t mask_port = irq_mask_port(driver.irq);
    platform::outp(mask_port, uint8_t(platform::inp(mask_port) | irq_mask_bit(driver.irq)));
    platform::set_interrupt_vector(irq_vector(driver.irq), driver.saved_vector);
}

bool reset_interface() {
    return pxmpu::write_command(driver.base, pxmpu::command_reset) ||
           pxmpu::write_command(driver.base, pxmpu::command_reset);
}

// Detection and initialisation; the interrupt is hooked only once the interface is in UART
// mode, so a failure leaves it untouched.
bool detect_and_initialise(bool skip_detection) {
    const uint16_t base = driver.base;
    if (!reset_interface()) return false;
    if (!pxmpu::write_command(base, pxmpu::command_revision)) return false;
    const int revision = pxmpu::read_reply(base);
    if (!skip_detection && revision != 1 && revision != -1) {
        if (revision & 0x08) {
            if (!pxmpu::write_command(base, pxmpu::command_port_mask)) return false;
            const int mask = pxmpu::read_reply(base);
            if (mask < 0) return false;
            driver.out_ports = uint8_t(mask);
        }
        driver.caps = uint8_t(revision & 0x0F);
    }
    if (!pxmpu::write_command(base, pxmpu::command_uart)) return false;
    hook_interrupt();
    return true;
}

void restore() {
    pxmpu::write_command(driver.base, pxmpu::command_reset);
    unhook_interrupt();
}

void fill_defaults(PORTDRIVER* record) {
    std::memset(record->port_name, 0, sizeof record->port_name);
    std::memcpy(record->port_name, port_name, sizeof port_name);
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
    const int wanted_irq = irq == 2 ? 9 : irq;
    // Any other line would hook a vector the system itself uses (the clock, the keyboard).
    if (!valid_irq(wanted_irq)) return 0;
    driver.base = base;
    driver.irq = uint8_t(wanted_irq);
    driver.out_ports = 1;
    driver.caps = 0;
    // After the reset the interface's port selection is unknown again.
    driver.current_port.store(-1);
    const bool ok = detect_and_initialise(skip_detection != 0);
    if (ok) {
        driver.state.store(state_installed);
        if (driver.out_ports > 1) driver.out_ports = uint8_t(std::popcount(driver.out_ports));
        record->in_port_count = 1;
        record->out_port_count = driver.out_ports;
        if (driver.caps & 0x04) record->caps_a = 1;
        if (driver.caps & 0x02) record->caps_b = 1;
        if (driver.caps & 0x01) record->no_thru = 1;
    }
    clear_ring();
    return ok ? 1 : 0;
}

void RemoveMIDIPort(void) {
    if (driver.state.exchange(0) != 0) restore();
}

void WEP(int16_t) {
    RemoveMIDIPort();
}

int16_t SendPortByte(int16_t byte, int16_t port) {
    if (port != driver.current_port.load()) {
        const bool known = port >= 0 && port < driver.out_ports;
        const uint8_t select = uint8_t(1u << (known ? port : 0));
        if (!pxmpu::write_command_no_ack(driver.base, select)) return 0;
        driver.current_port.store(port);
    }
    return pxmpu::write_data(driver.base, uint8_t(byte)) ? 1 : 0;
}

int16_t SetSync(int16_t, int16_t port) {
    driver.sync_port = (port != -1 && port >= driver.out_ports) ? 0 : uint8_t(port);
    return 1;
}

int16_t SetInCallBack(MidiInCallback callback, int16_t manager_port, int16_t) {
    driver.manager_port.store(manager_port);
    driver.callback.store(callback, std::memory_order_release);
    return 1;
}

void ActivateIn(int16_t, int16_t flag) {
    driver.input_enabled.store(uint8_t(flag & 0xFF));
}

} // extern "C"

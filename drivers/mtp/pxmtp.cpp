// PXMTP: the MIDI Time Piece driver. 8 input and 8 output cables (16 with two units) behind
// one card; output cables are chosen with F5 n before the bytes, input arrives announced the
// same way, and its time-code reader's quarter frames come in on the sync port's cable.
#include "drivers/portdriver.h"
#include "mtp_io.h"
#include "mtp_state.h"

#include "platform/driver_dialog.h"
#include "platform/portbus.h"

namespace pxmtp {
Driver driver;
}

namespace {

using pxmtp::driver;

constexpr char port_name[] = "MOTU MTP";

void error_box(const char* text) {
    platform::driver_ui().message_box(text, "Error",
                                      platform::box_system_modal | platform::box_icon_error);
}

void hook() {
    drivers::hook_irq(driver.irq, pxmtp::receive_handler, driver.saved_vector);
}

// Interrupt select without enable, then the line masked and its vector put back.
void unhook() {
    pxmtp::interrupt_select(driver.irq_setting, false);
    drivers::unhook_irq(driver.irq, driver.saved_vector);
}

bool valid_setting(int irq) {
    return irq == 2 || irq == 3 || irq == 5 || irq == 7;
}

bool set_up_units() {
    if (!pxmtp::set_up(0)) return false;
    return driver.cables <= 8 || pxmtp::set_up(8);
}

void fill_record(PORTDRIVER* record) {
    drivers::set_port_name(record, port_name);
    record->in_port_count = record->out_port_count = int16_t(driver.cables);
    record->caps_a = record->caps_b = record->no_thru = 1; // the interface routes thru itself
}

__attribute__((destructor)) void unload_library() {
    WEP(0);
}

} // namespace

extern "C" {

int16_t InstallMIDIPort(int16_t irq, uint16_t base, uint16_t units, PORTDRIVER* record) {
    if (driver.state.load() != 0) return 1;
    if (!record) return 0;
    driver.cables = units >= 2 ? 16 : 8;
    fill_record(record);
    if (!valid_setting(irq)) return 0;
    driver.base = base;
    driver.irq_setting = irq;
    driver.irq = uint8_t(drivers::usable_irq(irq));
    driver.out_cable.store(-1);
    driver.in_cable = driver.message_cable = 0;
    pxmtp::drain_input();
    if (!pxmtp::identify()) {
        error_box("Can't Find MIDI Time Piece");
        return 0;
    }
    if (!set_up_units()) {
        error_box("Setup of MIDI Time Piece Failed!?!");
        return 0;
    }
    for (auto& ring : driver.rings) ring.clear();
    hook();
    if (!pxmtp::interrupt_select(irq, true)) {
        drivers::unhook_irq(driver.irq, driver.saved_vector);
        error_box("MIDI Time Piece Interrupt Number Error");
        return 0;
    }
    driver.state.store(2);
    return 1;
}

void RemoveMIDIPort(void) {
    if (driver.state.exchange(0) != 0) unhook();
}

void WEP(int16_t) {
    RemoveMIDIPort();
}

int16_t SendPortByte(int16_t byte, int16_t cable) {
    if (driver.state.load() == 0 || cable < 0 || cable >= driver.cables) return 0;
    if (cable != driver.out_cable.load()) {
        const uint8_t select[] = {0xF5, uint8_t(cable + 1)};
        if (!pxmtp::write_bytes(select, 2)) return 0;
        driver.out_cable.store(cable);
    }
    return pxmtp::write_byte(uint8_t(byte)) ? 1 : 0;
}

int16_t SetSync(int16_t mode, int16_t port) {
    if (driver.state.load() == 0 || mode < 0 || mode > 2) return 0;
    if (port < 0 || port >= driver.cables) return 0;
    if (!pxmtp::send_sync(mode, port)) return 0;
    driver.sync_mode.store(mode);
    driver.sync_port.store(port);
    return 1;
}

int16_t StripeTape(void) {
    if (driver.state.load() == 0) return 0;
    // Exit in the stripe dialog: nothing to stripe, nothing to report.
    if (!pxmtp::ask_stripe_settings()) return 1;
    // The status dialog polls the interface, so its interrupt is off meanwhile.
    unhook();
    const bool striped = pxmtp::stripe_with_status();
    hook();
    const bool enabled = pxmtp::interrupt_select(driver.irq_setting, true);
    const bool synced = pxmtp::send_sync(driver.sync_mode.load(), driver.sync_port.load());
    return striped && enabled && synced ? 1 : 0;
}

int16_t SetInCallBack(MidiInCallback callback, int16_t manager_port, int16_t cable) {
    return drivers::bind_input(driver.rings, callback, manager_port, cable);
}

void ActivateIn(int16_t manager_port, int16_t flag) {
    drivers::activate_inputs(driver.rings, manager_port, flag);
}

} // extern "C"

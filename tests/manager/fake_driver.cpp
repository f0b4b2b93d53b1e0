/*
 * Plays the part of a port driver for the tests. The driver calls record their arguments or counts
 * in one static control block, and take their port counts, refusals and results from it. A test
 * reaches that block through fake_driver_control and should call fake_driver_reset first, because
 * the defaults are set only there.
 */
#include "fake_driver.h"

#include <cstring>

namespace {
FakeDriverControl control;
bool installed = false;
} // namespace

extern "C" {

FakeDriverControl* fake_driver_control(void) {
    return &control;
}

void fake_driver_reset(void) {
    std::memset(&control, 0, sizeof control);
    control.in_ports = 1;
    control.out_ports = 2;
    control.set_sync_result = 1;
    std::strcpy(control.name, FAKE_DRIVER_NAME);
    // 0 is a possible port number, so -1 marks a driver port with no callback set.
    for (int16_t& p : control.callback_ports) p = -1;
    installed = false;
}

int16_t InstallMIDIPort(int16_t p1, uint16_t p2, uint16_t p3, PORTDRIVER* record) {
    ++control.install_calls;
    control.p1 = p1;
    control.p2 = p2;
    control.p3 = p3;
    // The call and its arguments are already noted, so a refused install can still be checked; the
    // record stays untouched.
    if (control.refuse_install) return 0;
    record->in_port_count = control.in_ports;
    record->out_port_count = control.out_ports;
    record->no_thru = control.no_thru;
    std::memcpy(record->port_name, control.name, sizeof record->port_name);
    installed = true;
    return 2;
}

void RemoveMIDIPort(void) {
    ++control.remove_calls;
    installed = false;
}

int16_t SendPortByte(int16_t byte, int16_t port) {
    // Counts down: with 2, the next two bytes are refused and the third is taken.
    if (control.refuse_bytes > 0) {
        --control.refuse_bytes;
        return 0;
    }
    // Once the list is full, bytes are still accepted but no longer recorded.
    if (control.sent_count < FAKE_MAX_BYTES)
        control.sent[control.sent_count++] = FakeSent{uint8_t(port), uint8_t(byte), control.stamp,
                                                      control.clock ? control.clock() : 0};
    return 1;
}

int16_t SetSync(int16_t, int16_t) {
    ++control.sync_calls;
    return control.set_sync_result;
}

int16_t SetInCallBack(MidiInCallback callback, int16_t manager_port, int16_t driver_port) {
    control.callback = callback;
    if (driver_port >= 0 && driver_port < 16) control.callback_ports[driver_port] = manager_port;
    return 1;
}

void ActivateIn(int16_t manager_port, int16_t flag) {
    ++control.activate_calls;
    control.last_activate_port = manager_port;
    control.last_activate_flag = flag;
}

int16_t GetTruePortName(char* buffer, int16_t size, int16_t port, int16_t input) {
    if (size > 0) {
        std::strncpy(buffer, input ? "Fake In" : "Fake Out", size_t(size));
        // strncpy adds no terminator when the name fills the buffer; a size of 5 gives "Fake".
        buffer[size - 1] = 0;
    }
    return int16_t(100 + port);
}

} // extern "C"

// A port driver for the manager's tests: what it reports at install and how it answers are set
// through its control block; it records every call. fake_driver_control() returns the block.
#pragma once
#include "drivers/portdriver.h"

#include <stdint.h>

enum { FAKE_MAX_BYTES = 1 << 16 };

struct FakeSent {
    uint8_t port;
    uint8_t byte;
    uint32_t stamp;  // the control block's stamp when the byte was accepted
    uint64_t moment; // the control block's clock when the byte was accepted (0: no clock)
};

struct FakeDriverControl {
    // Set before start-up.
    int16_t in_ports;
    int16_t out_ports;
    int16_t no_thru;
    int16_t refuse_install;
    int16_t set_sync_result;
    int16_t stripe_result;
    char name[15]; // empty: names come from GetTruePortName
    // Changed at any time.
    int32_t refuse_bytes; // the next n bytes are refused
    uint32_t stamp;
    uint64_t (*clock)(void); // read for each accepted byte, when set
    // Recorded.
    int32_t install_calls, remove_calls;
    int16_t p1;
    uint16_t p2, p3;
    MidiInCallback callback;
    int16_t callback_ports[16]; // manager number given for each driver input port, -1 none
    int32_t activate_calls;
    int16_t last_activate_port, last_activate_flag;
    int32_t sync_calls;
    int32_t sent_count;
    FakeSent sent[FAKE_MAX_BYTES];
};

#ifdef __cplusplus
extern "C" {
#endif
struct FakeDriverControl* fake_driver_control(void);
// Back to the defaults: 1 input, 2 outputs, name "Fake Port", everything accepted.
void fake_driver_reset(void);
#ifdef __cplusplus
}
#endif

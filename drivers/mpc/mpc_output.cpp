// Output assembly: bytes from the manager become short messages (with running status) and
// long messages of at most 512 bytes for system exclusive.
#include "mpc_state.h"

namespace pxmpc {
namespace {

// A device that keeps answering "not ready" must not hold the manager's timer for ever.
constexpr int not_ready_retries = 1000;

void send_short(OutPort& out, uint32_t message) {
    for (int i = 0; i < not_ready_retries; ++i)
        if (midiOutShortMsg(out.handle, message) != MIDIERR_NOTREADY) return;
}

void send_long(OutPort& out) {
    out.header->buffer_length = out.long_count.load();
    out.header->bytes_recorded = out.header->buffer_length;
    out.busy.store(true);
    for (int i = 0; i < not_ready_retries; ++i)
        if (midiOutLongMsg(out.handle, out.header, sizeof(MIDIHDR)) != MIDIERR_NOTREADY) return;
}

void append_long(OutPort& out, uint8_t byte) {
    const uint32_t n = out.long_count.load();
    if (n >= long_buffer_bytes) return;
    out.header->data[n] = byte;
    out.long_count.store(n + 1);
}

} // namespace

uint8_t message_length(uint8_t status) {
    if (const int data = midi_data_length(status); data >= 0) return uint8_t(data + 1);
    if (status == 0xF1 || status == 0xF3) return 2;
    if (status == 0xF2) return 3;
    return 0;
}

int16_t send_port_byte(int16_t value, int16_t port) {
    Driver& d = driver();
    // A port that was never opened takes nothing; refusing it would only make the caller retry.
    if (d.state.load() == 0 || port < 0 || port >= d.output_count) return 1;
    OutPort& out = d.outputs[port];
    const uint8_t b = uint8_t(value);
    if (b >= 0x80) {
        if (const uint8_t length = message_length(b)) {
            out.status = b;
            out.length = length;
            out.bytes[0] = b;
            out.count = 1;
            out.in_exclusive = false;
        } else if (b == 0xF0) {
            if (out.busy.load() || !out.header) return 0;
            out.long_count.store(0);
            append_long(out, b);
            out.in_exclusive = true;
        } else if (b == 0xF7) {
            if (out.busy.load()) return 0;
            // An end of exclusive without its start would send whatever the buffer held.
            if (!out.in_exclusive) return 1;
            append_long(out, b);
            out.in_exclusive = false;
            send_long(out);
        } else if (b != 0xF4 && b != 0xF5) {
            send_short(out, b);
        }
        return 1;
    }
    if (out.in_exclusive) {
        if (out.busy.load()) return 0;
        append_long(out, b);
        if (out.long_count.load() >= long_buffer_bytes) send_long(out);
        return 1;
    }
    if (out.length == 0) return 1; // no status yet: nothing to complete
    out.bytes[out.count++] = b;
    if (out.count >= out.length) {
        uint32_t message = 0;
        for (int i = 0; i < out.length; ++i) message |= uint32_t(out.bytes[i]) << (8 * i);
        send_short(out, message);
        out.count = 1;
    }
    return 1;
}

void output_callback(void*, uint32_t msg, uintptr_t instance, uintptr_t, uintptr_t) {
    if (msg != MOM_DONE || instance >= uintptr_t(max_outputs)) return;
    OutPort& out = driver().outputs[instance];
    out.long_count.store(0);
    out.busy.store(false);
}

} // namespace pxmpc

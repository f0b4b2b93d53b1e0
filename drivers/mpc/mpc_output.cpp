// Output assembly: bytes from the manager become short messages (with running status) and
// long messages of at most 512 bytes for system exclusive.
#include "mpc_state.h"

#include "platform/clock.h"

namespace pxmpc {
namespace {

// A device that keeps answering "not ready" must not hold the manager's timer for ever.
constexpr int not_ready_retries = 1000;

void send_short(OutPort& out, uint32_t message) {
    for (int i = 0; i < not_ready_retries; ++i)
        if (midiOutShortMsg(out.handle, message) != MIDIERR_NOTREADY) return;
}

// The device stamps the message with the moment its first byte arrived: an exclusive's end
// may come a pass or a period after its start, or under another moment, and the message must
// still leave where it began, as a short message leaves at the moment it was sent.
void send_long(OutPort& out) {
    out.header->buffer_length = out.long_count.load();
    out.header->bytes_recorded = out.header->buffer_length;
    out.busy.store(true);
    const platform::MomentScope moment(out.long_moment);
    MMRESULT result = MIDIERR_NOTREADY;
    for (int i = 0; i < not_ready_retries && result == MIDIERR_NOTREADY; ++i)
        result = midiOutLongMsg(out.handle, out.header, sizeof(MIDIHDR));
    // A buffer the device never took will hear no "done": freed here, or the port would refuse
    // every later exclusive.
    if (result != MMSYSERR_NOERROR && result != MIDIERR_STILLPLAYING) {
        out.long_count.store(0);
        out.busy.store(false);
    }
}

void append_long(OutPort& out, uint8_t byte) {
    const uint32_t n = out.long_count.load();
    if (n >= long_buffer_bytes) return;
    if (n == 0) out.long_moment = platform::moment_ns();
    out.header->data[n] = byte;
    out.long_count.store(n + 1);
}

} // namespace

int16_t send_port_byte(int16_t value, int16_t port) {
    Driver& d = driver();
    // A port that was never opened takes nothing; refusing it would only make the caller retry.
    if (d.state.load() == 0 || port < 0 || port >= d.output_count) return 1;
    OutPort& out = d.outputs[port];
    layouts::MidiAssembler& assembler = out.assembler;
    const uint8_t b = uint8_t(value);
    if (assembler.exclusive_byte(b) && (out.busy.load() || !out.header)) {
        // The long buffer still plays. The manager tries a data byte again and gives up a
        // status byte: a refused 0xF0 must also end running status, or the exclusive's data
        // bytes would leave as a message under the status before it.
        assembler.refuse(b);
        return 0;
    }
    switch (assembler.feed(b)) {
    case layouts::MidiByte::message:
    case layouts::MidiByte::realtime:
        send_short(out, assembler.packed());
        break;
    case layouts::MidiByte::sysex_start:
        out.long_count.store(0);
        append_long(out, b);
        break;
    case layouts::MidiByte::sysex_data:
        append_long(out, b);
        if (out.long_count.load() >= long_buffer_bytes) send_long(out);
        break;
    case layouts::MidiByte::sysex_end:
        append_long(out, b);
        send_long(out);
        break;
    case layouts::MidiByte::pending:
    case layouts::MidiByte::dropped:
        break;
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

// Input: the multimedia library's callback unpacks short messages and long buffers into single
// bytes for the manager. It runs on a device thread, so each delivery holds the machine's
// interrupt lock, as a receive interrupt would.
#include "mpc_state.h"

#include "platform/portbus.h"

namespace pxmpc {
namespace {

// Bytes of a received short message: channel messages by the table, 0xF1/0xF3 two, 0xF2
// three, other system bytes one, 0xF4/0xF5 none.
int received_length(uint8_t status) {
    if (status == 0xF4 || status == 0xF5) return 0;
    if (const int n = midi_message_length(status)) return n;
    return 1;
}

} // namespace

void input_callback(void* handle, uint32_t msg, uintptr_t instance, uintptr_t p1, uintptr_t) {
    Driver& d = driver();
    if (instance >= uintptr_t(max_devices)) return;
    InPort& in = d.inputs[instance];
    const MidiInCallback callback = d.callback.load();
    const int16_t port = in.manager_port.load();
    switch (msg) {
    case MIM_DATA:
    case MIM_ERROR: {
        if (!callback) return;
        const int n = received_length(uint8_t(p1));
        platform::InterruptGuard guard;
        for (int i = 0; i < n; ++i) callback(int16_t(uint8_t(p1 >> (8 * i))), port);
        return;
    }
    case MIM_LONGDATA:
    case MIM_LONGERROR: {
        MIDIHDR* header = reinterpret_cast<MIDIHDR*>(p1);
        if (!header) return;
        if (callback) {
            platform::InterruptGuard guard;
            for (uint32_t i = 0; i < header->bytes_recorded; ++i)
                callback(int16_t(header->data[i]), port);
        }
        header->bytes_recorded = 0;
        // While removing, buffers handed back by the reset stay with us.
        if (!d.removing.load())
            midiInAddBuffer(static_cast<HMIDIIN>(handle), header, sizeof(MIDIHDR));
        return;
    }
    default:
        return;
    }
}

} // namespace pxmpc

// PXMPC: every multimedia MIDI output device (then the MIDI Mapper) is one of the manager's
// output ports, every input device one input port. Devices can be excluded in the manager's
// settings file.
#include "mpc_state.h"

#include "mmsystem/mm_virtual.h"
#include "platform/portbus.h"
#include "platform/profile.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace pxmpc {
namespace {

constexpr int16_t state_installed = 2;
constexpr const char* settings_file = "MPlxDemo.INI";
// A device that keeps answering "still playing" must not hang the manager's shut-down.
constexpr int close_retries = 1000;

// A device without a key counts as included, because the default is 1. Despite the key's name, the
// value 0 is what leaves a device out: MMDExclude3=0 skips device 3.
bool included(const char* section, uint32_t id) {
    char key[32];
    std::snprintf(key, sizeof key, "MMDExclude%u", id);
    return platform::get_profile_int(section, key, 1, settings_file) != 0;
}

// Fills the next free slot and passes its index as the callback's instance, which output_callback
// uses to find the port again. The count rises only after a successful open, so a failed device
// leaves no gap in the port numbers.
bool open_output(uint32_t id) {
    Driver& d = driver();
    if (d.output_count >= max_outputs) return false;
    OutPort& out = d.outputs[d.output_count];
    if (midiOutOpen(&out.handle, id, reinterpret_cast<uintptr_t>(&output_callback),
                    uintptr_t(d.output_count), CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
        return false;
    MIDIOUTCAPS caps;
    out.device = id;
    out.midi_port = midiOutGetDevCaps(id, &caps, sizeof caps) == MMSYSERR_NOERROR &&
                    caps.technology == MOD_MIDIPORT;
    ++d.output_count;
    return true;
}

void open_devices(PORTDRIVER* record) {
    Driver& d = driver();
    const uint32_t outs = midiOutGetNumDevs();
    const uint32_t ins = midiInGetNumDevs();
    record->in_port_count = int16_t(ins);
    record->out_port_count = int16_t(outs);
    // Stops at max_devices, one below max_outputs, so that a slot remains for the mapper: with 20
    // devices, ports 0 to 15 are devices and port 16 is the mapper.
    for (uint32_t id = 0; id < outs && d.output_count < max_devices; ++id)
        if (included("MIDIPlx.MMOutputs", id)) open_output(id);
    open_output(MIDI_MAPPER);
    for (uint32_t id = 0; id < ins && d.input_count < max_devices; ++id) {
        InPort& in = d.inputs[d.input_count];
        in.included = included("MIDIPlx.MMInputs", id);
        // Leaving the loop body here, or after a failed open, does not advance input_count, so the
        // next device reuses the slot. A port number can therefore be lower than its device id:
        // with device 0 left out, device 1 becomes port 0.
        if (!in.included) continue;
        if (midiInOpen(&in.handle, id, reinterpret_cast<uintptr_t>(&input_callback),
                       uintptr_t(d.input_count), CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
            continue;
        in.device = id;
        ++d.input_count;
    }
    // The totals are replaced by what was really opened: of four inputs with one left out and one
    // failing to open, two are reported.
    record->in_port_count = int16_t(d.input_count);
    record->out_port_count = int16_t(d.output_count);
}

void fail_box(const char* text) {
    mmsystem::message_box(caption, text);
}

void add_buffer_error(MMRESULT error) {
    fail_box("MidiInAddBuffer Error");
    if (error & 0x40) fail_box("MidiInAddBuffer UNPREPARED Error");
    if (error & 0x01 || error & 0x04)
        fail_box("MidiInAddBuffer Invalid Handle");
    else
        fail_box("MidiInAddBuffer Error");
}

// Returns a header that owns its data buffer, or null with ok false after a message. A half-made
// header is deleted here, so the caller has nothing to clean up for it.
MIDIHDR* new_header(bool& ok) {
    ok = false;
    auto* header = new (std::nothrow) MIDIHDR{};
    if (!header) {
        fail_box("MIDIHDR Alloc Failed!");
        return nullptr;
    }
    header->data = new (std::nothrow) uint8_t[long_buffer_bytes];
    if (!header->data) {
        fail_box("MIDIHDR Data Alloc Failed!");
        delete header;
        return nullptr;
    }
    header->buffer_length = long_buffer_bytes;
    ok = true;
    return header;
}

// Takes the pointer by reference and nulls it, so a second call does nothing. The header must be
// unprepared before this, as the device could otherwise still use the memory.
void delete_header(MIDIHDR*& header) {
    if (!header) return;
    delete[] header->data;
    delete header;
    header = nullptr;
}

// The reset hands back the buffers still queued; before that, unpreparing them would be refused
// and the close would answer "still playing".
void close_input(InPort& in) {
    midiInStop(in.handle);
    midiInReset(in.handle);
    for (MIDIHDR* header : in.headers)
        if (header) midiInUnprepareHeader(in.handle, header, sizeof(MIDIHDR));
    for (int i = 0; i < close_retries; ++i)
        if (midiInClose(in.handle) != MIDIERR_STILLPLAYING) break;
    in.handle = nullptr;
}

// The reset ends a long message that is still playing, so its header can be unprepared and the
// device closed. The header itself stays allocated until free_buffers.
void close_output(OutPort& out) {
    midiOutReset(out.handle);
    if (out.header) midiOutUnprepareHeader(out.handle, out.header, sizeof(MIDIHDR));
    for (int i = 0; i < close_retries; ++i)
        if (midiOutClose(out.handle) != MIDIERR_STILLPLAYING) break;
    out.handle = nullptr;
}

// Takes down everything open_devices and set_up_buffers built, including a set-up that stopped
// half way: headers that were never made are null and are skipped.
void remove_all() {
    Driver& d = driver();
    d.removing.store(true);
    for (int i = 0; i < d.input_count; ++i)
        for (MIDIHDR* header : d.inputs[i].headers)
            if (header) header->bytes_recorded = 0;
    for (int i = 0; i < d.input_count; ++i) close_input(d.inputs[i]);
    for (int i = 0; i < d.output_count; ++i) close_output(d.outputs[i]);
    // Only after all devices are closed, since an open one may still hold pointers to these
    // buffers.
    free_buffers();
    for (InPort& in : d.inputs) {
        in.manager_port.store(-1);
        in.active = false;
    }
    for (OutPort& out : d.outputs) {
        out.assembler.reset();
        out.busy.store(false);
        out.long_count.store(0);
    }
    // The counts are cleared after the closing loops, which depend on them; the next install then
    // fills the tables from slot 0.
    d.input_count = 0;
    d.output_count = 0;
    d.callback.store(nullptr);
    d.removing.store(false);
}

__attribute__((destructor)) void unload_library() {
    WEP(0);
}

} // namespace

// The one instance is built on the first call, so entry points and callbacks share it without
// depending on the order in which static objects are initialised.
Driver& driver() {
    static Driver d;
    return d;
}

// On false the headers made so far stay in the tables and the devices stay open, so the caller
// must run remove_all, as InstallMIDIPort does.
bool set_up_buffers() {
    Driver& d = driver();
    for (int i = 0; i < d.input_count; ++i) {
        if (!d.inputs[i].included) continue;
        midiInReset(d.inputs[i].handle);
        midiInStart(d.inputs[i].handle);
    }
    for (int i = 0; i < d.input_count; ++i) {
        InPort& in = d.inputs[i];
        for (MIDIHDR*& header : in.headers) {
            bool ok;
            header = new_header(ok);
            if (!ok) return false;
            header->bytes_recorded = 0;
            if (midiInPrepareHeader(in.handle, header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR) {
                fail_box("midiOutPrepareHeader Failed!");
                return false;
            }
        }
        // A second pass, because a buffer may be queued only once it is prepared. From here the
        // device owns the buffers until it returns them.
        for (MIDIHDR* header : in.headers) {
            if (const MMRESULT error = midiInAddBuffer(in.handle, header, sizeof(MIDIHDR))) {
                add_buffer_error(error);
                return false;
            }
        }
    }
    for (int i = 0; i < d.output_count; ++i) {
        OutPort& out = d.outputs[i];
        bool ok;
        // One header per output, prepared once and reused for each long message; the busy flag
        // keeps send_port_byte from refilling it while it plays.
        out.header = new_header(ok);
        if (!ok) return false;
        if (midiOutPrepareHeader(out.handle, out.header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR) {
            fail_box("midiOutPrepareHeader Failed!");
            return false;
        }
    }
    return true;
}

void free_buffers() {
    Driver& d = driver();
    for (InPort& in : d.inputs)
        for (MIDIHDR*& header : in.headers) delete_header(header);
    for (OutPort& out : d.outputs) delete_header(out.header);
}

} // namespace pxmpc

using pxmpc::driver;

extern "C" {

int16_t InstallMIDIPort(int16_t, uint16_t, uint16_t, PORTDRIVER* record) {
    if (driver().state.load() != 0) return 1;
    if (!record) return 0;
    record->caps_a = 0;
    record->caps_b = 0;
    record->no_thru = 0;
    std::memset(record->port_name, 0, sizeof record->port_name);
    pxmpc::open_devices(record);
    if (!pxmpc::set_up_buffers()) {
        // Its message was shown: without its buffers no port would work, so none is offered.
        pxmpc::remove_all();
        record->in_port_count = 0;
        record->out_port_count = 0;
        return 0;
    }
    // Set only after the buffers exist: while the state is 0, send_port_byte accepts bytes and
    // drops them, so it cannot reach a port that is half set up.
    driver().state.store(pxmpc::state_installed);
    return driver().output_count + driver().input_count > 0 ? 1 : 0;
}

void RemoveMIDIPort(void) {
    // The exchange lets only one caller see the nonzero state, so a removal by the manager
    // followed by the one at unload tears down once.
    if (driver().state.exchange(0) != 0) pxmpc::remove_all();
}

void WEP(int16_t) {
    RemoveMIDIPort();
}

int16_t SendPortByte(int16_t byte, int16_t port) {
    return pxmpc::send_port_byte(byte, port);
}

// Accepts the request without acting on it; the arguments are ignored.
int16_t SetSync(int16_t, int16_t) {
    return 1;
}

int16_t StripeTape(void) {
    return 0;
}

// All inputs share one callback, and it is taken only from the call for driver port 0. A call with
// manager port 5 and driver port 1 just records 5 for input 1 and leaves the callback alone.
int16_t SetInCallBack(MidiInCallback callback, int16_t manager_port, int16_t driver_port) {
    pxmpc::Driver& d = driver();
    if (driver_port == 0) d.callback.store(callback);
    if (driver_port >= 0 && driver_port < d.input_count)
        d.inputs[driver_port].manager_port.store(manager_port);
    return 1;
}

// Looks inputs up by the manager's number given to SetInCallBack, not by table index, and switches
// each input that carries it.
void ActivateIn(int16_t manager_port, int16_t flag) {
    pxmpc::Driver& d = driver();
    for (int i = 0; i < d.input_count; ++i) {
        pxmpc::InPort& in = d.inputs[i];
        if (in.manager_port.load() != manager_port) continue;
        in.active = flag != 0;
        if (in.active)
            midiInStart(in.handle);
        else
            midiInStop(in.handle);
    }
}

int16_t GetTruePortName(char* buffer, int16_t size, int16_t port, int16_t input) {
    return pxmpc::true_port_name(buffer, size, port, input);
}

} // extern "C"

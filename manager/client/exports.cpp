// The manager's exports: each becomes one call to the service, but for the ring operations a
// client does on its own shared rings (STOREMIDIOUT, OUTBUFFERSTATUS), which cost no round trip.
#include "blocks.h"
#include "midiplx/core.h"
#include "midiplx/midiplx.h"
#include "session.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using namespace midiplx;
using namespace midiplx::ipc;
using client::Session;

namespace {

// What this program must remember about an opened handle to work on its output ring without asking
// the service.
struct OpenClient {
    RINGBUF* out = nullptr;
    // Taken when the handle is opened; the size field in shared memory is not consulted again by
    // the functions here.
    size_t capacity = 0;
    bool timed = false;
    uint32_t epoch = 0; // the connection it was opened through
    // Stores into one ring are made one at a time: a ring has one writer.
    std::shared_ptr<std::mutex> store = std::make_shared<std::mutex>();
};
// Guards open_clients, but is not held while a message is stored into a ring.
std::mutex clients_mutex;
std::map<int16_t, OpenClient> open_clients;

// Gives failed when no result came back, so each export can choose a value that suits its own
// return: 0 by default, -1 or 255 where a caller passes it.
int64_t call(uint16_t ordinal, std::initializer_list<int64_t> args, int64_t failed = 0) {
    auto r = Session::instance().call(ordinal, args);
    return r.ok ? r.value : failed;
}

// A call that starts the service when none runs. A service that was just ending may take the
// call with it unanswered; then the next one serves it.
client::CallResult start_call(uint16_t ordinal, std::initializer_list<int64_t> args,
                              const std::vector<int>& fds = {}) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        auto r = Session::instance().call(ordinal, args, true, nullptr, 0, fds);
        // The time is tested after an attempt, so at least one is made. A hopeless failure, such
        // as a service that cannot be started, ends the loop at once.
        if (r.ok || r.hopeless || std::chrono::steady_clock::now() >= deadline) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Size and descriptor of a ring handed over, or size -1 for none; false when not ours.
bool ring_arg(RINGBUF* ring, int64_t& size, std::vector<int>& fds, size_t* capacity) {
    size = -1;
    // A null ring is allowed: its size stays -1 and no descriptor is added.
    if (!ring) return true;
    SharedBlock block;
    if (!client::find_block(ring, block)) return false;
    size = ring->size;
    // The size field can be changed by whoever maps the block, so it is read once and that value
    // is checked against the real block before it is recorded and sent.
    if (RINGBUF_BLOCK_SIZE(size) > block.bytes) return false;
    if (capacity) *capacity = size_t(size);
    fds.push_back(block.fd);
    return true;
}

} // namespace

extern "C" {

// Checks both rings before the service is asked, so a pointer that is not the start of one of our
// blocks gives 0 without starting anything. Descriptors go in the order input, output, and a size
// of -1 tells that one is absent.
int16_t OPENMIDI(uint16_t instance, uint16_t window, int16_t flags, RINGBUF* in_ring,
                 RINGBUF* out_ring) {
    int64_t in_size, out_size;
    std::vector<int> fds;
    OpenClient record;
    if (!ring_arg(in_ring, in_size, fds, nullptr) ||
        !ring_arg(out_ring, out_size, fds, &record.capacity))
        return 0;
    auto r = start_call(OP_OPENMIDI, {instance, window, flags, in_size, out_size}, fds);
    if (!r.ok || r.value == 0) return 0;
    record.out = out_ring;
    record.timed = (flags & (CF_TICKTIME | CF_MSECTIME)) != 0;
    // A lost connection raises the session's epoch, which makes this record stale for STOREMIDIOUT
    // and OUTBUFFERSTATUS.
    record.epoch = Session::instance().epoch();
    std::lock_guard lock(clients_mutex);
    open_clients[int16_t(r.value)] = record;
    return int16_t(r.value);
}

// The local record goes even when the call fails, so the handle cannot be used for storing
// afterwards.
void CLOSEMIDI(int16_t handle) {
    call(OP_CLOSEMIDI, {handle});
    std::lock_guard lock(clients_mutex);
    open_clients.erase(handle);
}

void SETSETUPMIDI(uint16_t window) {
    // Naming a setup window may start the service; clearing it with 0 takes the plain call without
    // retries.
    if (window)
        start_call(OP_SETSETUPMIDI, {window});
    else
        call(OP_SETSETUPMIDI, {0});
}

int16_t INBUFFERSTATUS(int16_t handle) {
    return int16_t(call(OP_INBUFFERSTATUS, {handle}, -1));
}
void STOREINBYTES(int16_t byte, int16_t port) {
    call(OP_STOREINBYTES, {byte, port});
}
void SENDMIDIBYTE(int16_t byte, int16_t port) {
    call(OP_SENDMIDIBYTE, {byte, port});
}

int16_t SENDMIDIMESSAGE(int16_t length, const uint8_t* bytes, int16_t port) {
    // A negative length must stop here: converted to size_t it would become a huge payload size.
    if (length < 0 || (length > 0 && !bytes)) return 0;
    auto r =
        Session::instance().call(OP_SENDMIDIMESSAGE, {length, port}, false, bytes, size_t(length));
    return r.ok ? int16_t(r.value) : 0;
}

void SETMIDITHRU(int16_t on) {
    call(OP_SETMIDITHRU, {on});
}
int32_t INFOMIDI(int16_t selector) {
    return int32_t(call(OP_INFOMIDI, {selector}));
}

// Gives -1 when the call fails. The buffer needs room for 15 bytes and is written only when the
// reply carries exactly that many.
int16_t GETMIDIPORTNAME(char* buffer, int16_t port, int16_t input) {
    auto r = Session::instance().call(OP_GETMIDIPORTNAME, {port, input});
    if (!r.ok) return -1;
    // The manager leaves the buffer alone for a port that does not exist.
    if (buffer && r.payload.size() == 15) std::memcpy(buffer, r.payload.data(), 15);
    return int16_t(r.value);
}

void MYTICKCALLBACK(void) {} // the service's timer drives the clock; a program cannot

int16_t SETMIDITEMPOMAP(int16_t handle, RINGBUF* buffer) {
    int64_t size;
    std::vector<int> fds;
    if (!ring_arg(buffer, size, fds, nullptr)) return 0;
    // The block travels as a descriptor, since an address has no meaning in another process; the
    // pointer value goes along merely as a number. A null buffer sends size -1 and no descriptor.
    auto r = Session::instance().call(OP_SETMIDITEMPOMAP,
                                      {handle, size, int64_t(reinterpret_cast<intptr_t>(buffer))},
                                      false, nullptr, 0, fds);
    return r.ok ? int16_t(r.value) : 0;
}

int16_t STARTMIDICLOCK(int16_t from_zero) {
    return int16_t(call(OP_STARTMIDICLOCK, {from_zero}));
}
int16_t STOPMIDICLOCK(void) {
    return int16_t(call(OP_STOPMIDICLOCK, {}));
}
int16_t SETMIDIBPM(int16_t bpm) {
    return int16_t(call(OP_SETMIDIBPM, {bpm}));
}
int16_t SETMIDIBEATS(int16_t beats) {
    return int16_t(call(OP_SETMIDIBEATS, {beats}));
}

// Copies the record under clients_mutex and lets that go before storing, so writers on different
// handles do not hold each other up. Gives 0 for an unknown handle, a handle without an output
// ring, a null message or a lost connection.
int16_t STOREMIDIOUT(int16_t handle, const uint8_t* message, int16_t port) {
    OpenClient c;
    {
        std::lock_guard lock(clients_mutex);
        auto it = open_clients.find(handle);
        if (it == open_clients.end() || !it->second.out || !message) return 0;
        c = it->second;
    }
    // Nothing is stored into a ring that no manager drains any more.
    if (c.epoch != Session::instance().epoch()) return 0;
    // The copied shared_ptr keeps this mutex alive even if CLOSEMIDI erases the record in the
    // meantime.
    std::lock_guard serial(*c.store);
    return store_midi_out(c.out, c.capacity, c.timed, message, port);
}

// Works out the fill state from the ring's two shared indices and the capacity recorded at
// opening. Gives -1 for an unknown handle, no output ring or a lost connection.
int16_t OUTBUFFERSTATUS(int16_t handle) {
    std::lock_guard lock(clients_mutex);
    auto it = open_clients.find(handle);
    if (it == open_clients.end() || !it->second.out) return -1;
    if (it->second.epoch != Session::instance().epoch()) return -1;
    RINGBUF* r = it->second.out;
    uint16_t size = uint16_t(it->second.capacity);
    return int16_t(ring::used(size, ring::load_write(r), ring::load_read(r)) - 1);
}

int16_t GETMIDIMESSAGEINLENGTH(int16_t handle) {
    return int16_t(call(OP_GETMIDIMESSAGEINLENGTH, {handle}));
}

int16_t GETMIDIMESSAGEIN(int16_t handle, uint8_t* buffer, int16_t size) {
    if (!buffer || size <= 0) return 0;
    auto r = Session::instance().call(OP_GETMIDIMESSAGEIN, {handle, size});
    if (!r.ok || r.value <= 0) return 0;
    // Bounded by what arrived, what fits and what the service reports: a payload of 6, a buffer of
    // 4 and a value of 6 copy 4 bytes.
    size_t n = std::min<size_t>({r.payload.size(), size_t(size), size_t(r.value)});
    std::memcpy(buffer, r.payload.data(), n);
    return int16_t(n);
}

uint32_t SETMIDIMSECPOSITION(uint32_t ms) {
    // The unsigned position is widened to 64 bits for the trip, so values from 2^31 up do not turn
    // negative.
    return uint32_t(call(OP_SETMIDIMSECPOSITION, {ms}));
}
uint32_t SETMIDITICKPOSITION(uint32_t ticks) {
    return uint32_t(call(OP_SETMIDITICKPOSITION, {ticks}));
}
void SETFLAGSMIDI(int16_t selector, uint16_t value) {
    call(OP_SETFLAGSMIDI, {selector, value});
}
void SETMTCOFFSETMIDI(int16_t hours, int16_t minutes, int16_t seconds, int16_t frames) {
    call(OP_SETMTCOFFSETMIDI, {hours, minutes, seconds, frames});
}
void CLOCKACKMIDI(int16_t handle) {
    call(OP_CLOCKACKMIDI, {handle});
}
int16_t FASTFORWARDMIDI(void) {
    return int16_t(call(OP_FASTFORWARDMIDI, {}));
}
int16_t NORMFORWARDMIDI(void) {
    return int16_t(call(OP_NORMFORWARDMIDI, {}));
}
void SETMIDIINFILTERS(int16_t port, uint16_t bits) {
    call(OP_SETMIDIINFILTERS, {port, bits});
}
void SETMIDIINCHANNEL(int16_t port, int16_t channel) {
    call(OP_SETMIDIINCHANNEL, {port, channel});
}
int16_t GETMIDIINFILTERS(int16_t port) {
    return int16_t(call(OP_GETMIDIINFILTERS, {port}, -1));
}
int16_t GETMIDIINCHANNEL(int16_t port) {
    return int16_t(call(OP_GETMIDIINCHANNEL, {port}, -1));
}
int16_t ACTIVATEMIDIINPUT(int16_t port, int16_t on) {
    return int16_t(call(OP_ACTIVATEMIDIINPUT, {port, on}));
}
int16_t ISMIDIINPUTACTIVE(int16_t port) {
    return int16_t(call(OP_ISMIDIINPUTACTIVE, {port}));
}
int16_t SETMIDIINTHRU(int16_t in_port, int16_t out_port) {
    return int16_t(call(OP_SETMIDIINTHRU, {in_port, out_port}, -1));
}
int16_t GETMIDIINTHRU(int16_t in_port) {
    return int16_t(call(OP_GETMIDIINTHRU, {in_port}, -1));
}
int16_t STORESETUPFILE(void) {
    return int16_t(call(OP_STORESETUPFILE, {}));
}
int16_t REWINDMIDI(void) {
    return int16_t(call(OP_REWINDMIDI, {}));
}

// The start-up dialog lives in the program that shows it, so its procedure runs here.
int16_t CRDLGFUNC(uint16_t, uint16_t message, uint16_t, int64_t) {
    // The three messages listed are reported as handled; nothing else is done for them here.
    switch (message) {
    case 0x0110: // WM_INITDIALOG
    case 0x0010: // WM_CLOSE
    case 0x0002: // WM_DESTROY
        return 1;
    default:
        return 0;
    }
}

int16_t LOADKEYMAPFILE(void) {
    return int16_t(call(OP_LOADKEYMAPFILE, {}));
}
int16_t LOADPROGMAPFILE(void) {
    return int16_t(call(OP_LOADPROGMAPFILE, {}));
}
int16_t GETKEYMAP(int16_t port, int16_t channel) {
    // A failed call reads as 255, as it does in GETPROGMAP.
    return int16_t(call(OP_GETKEYMAP, {port, channel}, 255));
}
void SETKEYMAP(int16_t port, int16_t channel, int16_t map) {
    call(OP_SETKEYMAP, {port, channel, map});
}
int16_t GETPROGMAP(int16_t port, int16_t channel) {
    return int16_t(call(OP_GETPROGMAP, {port, channel}, 255));
}
void SETPROGMAP(int16_t port, int16_t channel, int16_t map) {
    call(OP_SETPROGMAP, {port, channel, map});
}
void GETKEYMAPDATA(int16_t map, int16_t key, uint8_t* entry3) {
    auto r = Session::instance().call(OP_GETKEYMAPDATA, {map, key});
    // The entry takes three bytes and stays untouched when the call fails or the reply has another
    // size.
    if (r.ok && entry3 && r.payload.size() == 3) std::memcpy(entry3, r.payload.data(), 3);
}
void SETKEYMAPDATA(int16_t map, int16_t key, const uint8_t* entry3) {
    // A null entry sends nothing; otherwise its three bytes follow the call as payload.
    if (entry3) Session::instance().call(OP_SETKEYMAPDATA, {map, key}, false, entry3, 3);
}
int16_t GETPROGMAPDATA(int16_t map, int16_t program) {
    return int16_t(call(OP_GETPROGMAPDATA, {map, program}));
}
void SETPROGMAPDATA(int16_t map, int16_t program, int16_t new_program) {
    call(OP_SETPROGMAPDATA, {map, program, new_program});
}

// The timer belongs to the service; these exist for programs that bind every export.
void MYMMTIMERENTRY(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t) {}
int16_t MIDIINSTALLTIMER(int16_t, uint16_t) {
    return 0;
}
void MIDIREMOVETIMER(void) {}

// Once registered, the procedure runs on a thread of this program that is waiting in a manager
// call or fetching notices, not on the session's reader thread. A null proc removes the
// registration.
void SETMIDIWINDOWPROC(uint16_t window, MIDIWNDPROC proc, void* context) {
    Session::instance().set_window_proc(window, proc, context);
}
// The descriptor becomes readable when notices or requests are queued; call GETMIDINOTICE until it
// stops returning 1 to empty the queues.
int MIDINOTICEFD(void) {
    return Session::instance().notice_fd();
}
// Returns 1 with a notice, 0 when the time runs out and -1 for a null notice or when no connection
// is left. A negative timeout waits without limit.
int GETMIDINOTICE(MIDINOTICE* notice, int timeout_ms) {
    if (!notice) return -1;
    return Session::instance().get_notice(*notice, timeout_ms);
}
// The structure is copied, so it need not outlive the call, but what its context points to must.
// Null brings back the console presenter.
void SETMIDIPRESENTER(const MIDIPRESENTER* presenter) {
    Session::instance().set_presenter(presenter);
}
const char* MIDIMANAGERERROR(void) {
    // Kept per thread so that the returned pointer stays valid until the same thread asks again.
    thread_local std::string text;
    text = Session::instance().last_error();
    return text.c_str();
}

} // extern "C"

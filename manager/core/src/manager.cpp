// The locked facade: every export takes the machine's interrupt lock, then runs the unlocked
// implementation in ManagerState.
#include "state.h"

#include "platform/portbus.h"

namespace midiplx {

using Guard = CallGuard;

Manager::Manager(Host& host) : state_(std::make_unique<ManagerState>(host)) {}

// Shuts the library down under the lock. The guard ends with this body, and state_ is destroyed
// only after that.
Manager::~Manager() {
    Guard g;
    state_->exit_library();
}

int16_t Manager::OPENMIDI(uint16_t instance, uint16_t window, int16_t flags, RINGBUF* in_ring,
                          RINGBUF* out_ring) {
    // Takes no guard itself: each bare pointer is wrapped with 0 as the block's second value, and
    // the overload below does the locking.
    return OPENMIDI(instance, window, flags, RingBlock{in_ring, 0}, RingBlock{out_ring, 0});
}
int16_t Manager::OPENMIDI(uint16_t instance, uint16_t window, int16_t flags, RingBlock in_ring,
                          RingBlock out_ring) {
    Guard g;
    return state_->open_midi(instance, window, flags, in_ring, out_ring);
}
// An unknown handle closes nothing but still reaches the check that shuts the manager down when no
// client is open and no setup window is set.
void Manager::CLOSEMIDI(int16_t handle) {
    Guard g;
    state_->close_midi(handle);
}
void Manager::SETSETUPMIDI(uint16_t window) {
    Guard g;
    state_->set_setup_window(window);
}
int32_t Manager::INFOMIDI(int16_t selector) {
    Guard g;
    return state_->info(selector);
}
void Manager::SETFLAGSMIDI(int16_t selector, uint16_t value) {
    Guard g;
    state_->set_flag(selector, value);
}
int16_t Manager::GETMIDIPORTNAME(char* buffer, int16_t port, int16_t input) {
    Guard g;
    return state_->port_name(buffer, port, input);
}
int16_t Manager::STORESETUPFILE() {
    Guard g;
    return state_->store_setup_file();
}
// Only the message number matters. The result is 1 for the three messages dialog_proc handles and
// 0 for others.
int16_t Manager::CRDLGFUNC(uint16_t, uint16_t message, uint16_t, int64_t) {
    Guard g;
    return state_->dialog_proc(message);
}
// Does the same work as the destructor, but the state object remains afterwards.
void Manager::WEP(int16_t) {
    Guard g;
    state_->exit_library();
}

// Returns -1 for an unknown handle, but 0 both for an empty ring and for one whose snapshot is
// unusable.
int16_t Manager::INBUFFERSTATUS(int16_t handle) {
    Guard g;
    return state_->in_buffer_status(handle);
}
// Bytes from 0xF8 up are handled before the port's parser, so one arriving inside a message leaves
// the bytes collected so far intact.
void Manager::STOREINBYTES(int16_t byte, int16_t port) {
    Guard g;
    state_->store_in_byte(byte, port);
}
void Manager::SETMIDITHRU(int16_t on) {
    Guard g;
    state_->set_thru(on);
}
int16_t Manager::GETMIDIMESSAGEINLENGTH(int16_t handle) {
    Guard g;
    return state_->in_message_length(handle);
}
// For an untimed client a note-on record takes 4 bytes: status, port and two data bytes. With size
// 3 the call returns 3 and the fourth byte is lost, whereas a system exclusive record cut at 3
// continues with the next call.
int16_t Manager::GETMIDIMESSAGEIN(int16_t handle, uint8_t* buffer, int16_t size) {
    Guard g;
    return state_->in_message(handle, buffer, size);
}
void Manager::SETMIDIINFILTERS(int16_t port, uint16_t bits) {
    Guard g;
    state_->set_in_filters(port, bits);
}
// A channel outside 0 to 15 is stored as 255, which turns the override off, and GETMIDIINCHANNEL
// then returns 255. Its -1 means that the port does not exist.
void Manager::SETMIDIINCHANNEL(int16_t port, int16_t channel) {
    Guard g;
    state_->set_in_channel(port, channel);
}
int16_t Manager::GETMIDIINFILTERS(int16_t port) {
    Guard g;
    return state_->get_in_filters(port);
}
int16_t Manager::GETMIDIINCHANNEL(int16_t port) {
    Guard g;
    return state_->get_in_channel(port);
}
int16_t Manager::ACTIVATEMIDIINPUT(int16_t port, int16_t on) {
    Guard g;
    return state_->activate_input(port, on);
}
int16_t Manager::ISMIDIINPUTACTIVE(int16_t port) {
    Guard g;
    return state_->input_active(port);
}
// Returns the destination now in force, which need not be out_port: a missing output stores -1,
// and an output whose driver forbids thru leaves the earlier setting in place.
int16_t Manager::SETMIDIINTHRU(int16_t in_port, int16_t out_port) {
    Guard g;
    return state_->set_in_thru(in_port, out_port);
}
int16_t Manager::GETMIDIINTHRU(int16_t in_port) {
    Guard g;
    return state_->get_in_thru(in_port);
}

void Manager::SENDMIDIBYTE(int16_t byte, int16_t port) {
    Guard g;
    state_->send_byte(byte, port);
}
int16_t Manager::SENDMIDIMESSAGE(int16_t length, const uint8_t* bytes, int16_t port) {
    Guard g;
    return state_->send_message(length, bytes, port);
}
int16_t Manager::STOREMIDIOUT(int16_t handle, const uint8_t* message, int16_t port, size_t length) {
    Guard g;
    return state_->store_out(handle, message, port, length);
}
int16_t Manager::OUTBUFFERSTATUS(int16_t handle) {
    Guard g;
    return state_->out_buffer_status(handle);
}

void Manager::MYTICKCALLBACK() {
    Guard g;
    state_->tick();
}
int16_t Manager::SETMIDITEMPOMAP(int16_t handle, RINGBUF* buffer) {
    return SETMIDITEMPOMAP(handle, RingBlock{buffer, 0});
}
int16_t Manager::SETMIDITEMPOMAP(int16_t handle, RingBlock buffer) {
    Guard g;
    return state_->set_tempo_map(handle, buffer);
}
int16_t Manager::STARTMIDICLOCK(int16_t from_zero) {
    Guard g;
    return state_->start_clock(from_zero);
}
int16_t Manager::STOPMIDICLOCK() {
    Guard g;
    return state_->stop_clock();
}
int16_t Manager::SETMIDIBPM(int16_t bpm) {
    Guard g;
    return state_->set_bpm(bpm);
}
int16_t Manager::SETMIDIBEATS(int16_t beats) {
    Guard g;
    return state_->set_beats(beats);
}
uint32_t Manager::SETMIDIMSECPOSITION(uint32_t ms) {
    Guard g;
    return state_->set_ms_position(ms);
}
uint32_t Manager::SETMIDITICKPOSITION(uint32_t ticks) {
    Guard g;
    return state_->set_tick_position(ticks);
}
void Manager::CLOCKACKMIDI(int16_t handle) {
    Guard g;
    state_->clock_ack(handle);
}
int16_t Manager::FASTFORWARDMIDI() {
    Guard g;
    return state_->fast_forward();
}
int16_t Manager::NORMFORWARDMIDI() {
    Guard g;
    return state_->normal_forward();
}
int16_t Manager::REWINDMIDI() {
    Guard g;
    return state_->rewind();
}
void Manager::MYMMTIMERENTRY(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
    Guard g;
    // Both flags are read after the lock is taken, so a callback that had to wait for it goes by
    // their values at that moment. MYTICKCALLBACK makes no such test.
    if (state_->timer_installed && state_->use_multimedia) state_->tick();
}
int16_t Manager::MIDIINSTALLTIMER(int16_t period, uint16_t dialog) {
    Guard g;
    return state_->install_timer(period, dialog);
}
void Manager::MIDIREMOVETIMER() {
    Guard g;
    state_->remove_timer();
}

void Manager::SETMTCOFFSETMIDI(int16_t hours, int16_t minutes, int16_t seconds, int16_t frames) {
    Guard g;
    // Each part keeps only its low 8 bits, so -1 would be stored as 255. One guard spans the four
    // writes, so no other locked call sees a half-changed offset.
    state_->offset[0] = uint8_t(hours);
    state_->offset[1] = uint8_t(minutes);
    state_->offset[2] = uint8_t(seconds);
    state_->offset[3] = uint8_t(frames);
}

int16_t Manager::LOADKEYMAPFILE() {
    Guard g;
    return state_->load_key_map_file();
}
int16_t Manager::LOADPROGMAPFILE() {
    Guard g;
    return state_->load_prog_map_file();
}

namespace {
// Bounds the indexes into the assignment tables. It does not ask whether the port exists, so maps
// can be assigned to a port number that has no driver.
bool valid_port_channel(int16_t port, int16_t channel) {
    return port >= 0 && port < MIDIPLX_MAX_PORTS && channel >= 0 && channel < 16;
}
// Serves both kinds of map, since keys and programs alike run from 0 to 127.
bool valid_map_key(int16_t map, int16_t key) {
    return map >= 0 && map < MIDIPLX_MAP_COUNT && key >= 0 && key < 128;
}
// A map number out of range becomes MIDIPLX_MAP_NONE instead of being refused, so passing -1 to
// SETKEYMAP or SETPROGMAP removes the assignment.
uint8_t map_number(int16_t map) {
    return map >= 0 && map < MIDIPLX_MAP_COUNT ? uint8_t(map) : uint8_t(MIDIPLX_MAP_NONE);
}
} // namespace

int16_t Manager::GETKEYMAP(int16_t port, int16_t channel) {
    Guard g;
    // -1 means a bad port or channel; a valid channel without a map returns MIDIPLX_MAP_NONE.
    return valid_port_channel(port, channel) ? state_->key_assign[port][channel] : -1;
}
void Manager::SETKEYMAP(int16_t port, int16_t channel, int16_t map) {
    Guard g;
    if (valid_port_channel(port, channel)) state_->key_assign[port][channel] = map_number(map);
}
int16_t Manager::GETPROGMAP(int16_t port, int16_t channel) {
    Guard g;
    return valid_port_channel(port, channel) ? state_->prog_assign[port][channel] : -1;
}
void Manager::SETPROGMAP(int16_t port, int16_t channel, int16_t map) {
    Guard g;
    if (valid_port_channel(port, channel)) state_->prog_assign[port][channel] = map_number(map);
}
// Writes exactly three bytes in the order note, channel, port. With a bad map or key the caller's
// buffer keeps its old contents.
void Manager::GETKEYMAPDATA(int16_t map, int16_t key, uint8_t* entry3) {
    Guard g;
    if (!entry3 || !valid_map_key(map, key)) return;
    const KeyMapEntry& e = state_->key_maps[map][key];
    entry3[0] = e.note;
    entry3[1] = e.channel;
    entry3[2] = e.port;
}
void Manager::SETKEYMAPDATA(int16_t map, int16_t key, const uint8_t* entry3) {
    Guard g;
    if (!entry3 || !valid_map_key(map, key)) return;
    // The entry passes through checked_key_entry before it is stored, so the raw bytes are not
    // copied straight into the table.
    state_->key_maps[map][key] = checked_key_entry(key, entry3);
}
int16_t Manager::GETPROGMAPDATA(int16_t map, int16_t program) {
    Guard g;
    return valid_map_key(map, program) ? state_->prog_maps[map][program] : -1;
}
// An invalid map or program changes nothing and is not reported; the new number goes through
// checked_program on its way into the table.
void Manager::SETPROGMAPDATA(int16_t map, int16_t program, int16_t new_program) {
    Guard g;
    if (valid_map_key(map, program))
        state_->prog_maps[map][program] = checked_program(program, new_program);
}

bool Manager::initialised() const {
    Guard g;
    return state_->initialised_;
}
// The lock covers only fetching the pointer; it is released before the caller uses the ring.
RINGBUF* Manager::tempo_map() const {
    Guard g;
    return state_->tempo.buffer();
}
void Manager::release_client_notes(int16_t handle) {
    Guard g;
    // Lookup and release share one guard, so the client cannot be closed by another locked call
    // between them. An unknown handle does nothing.
    if (Client* c = state_->client(handle)) state_->release_client_notes(*c);
}

bool Manager::client_open(int16_t handle) const {
    Guard g;
    return state_->client(handle) != nullptr;
}
bool Manager::multimedia_timer() const {
    Guard g;
    return state_->use_multimedia;
}

} // namespace midiplx

// JACK MIDI ports as devices: every JACK MIDI input port of another client is an output device,
// every JACK MIDI output port an input device. One JACK client serves them all. The process
// callback only moves bytes between lock-free rings and the port buffers; input is delivered
// to the sinks by a plain thread that the process callback wakes.
//
// Output keeps time: each message carries the JACK frame of the moment it was handed to the
// device (platform::moment_ns, which on the manager's timer is the moment the message was due,
// even when the timer served it late on purpose) and is written at that frame one period plus
// the timer's coalescing time later. The timer's rhythm so reaches the port with a constant
// latency (reported as the output ports' capture latency) instead of being gathered at the
// start of the next cycle.
#include "mm_devices.h"

#include "jack_client.h"
#include "platform/clock.h"

#include <cerrno>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <semaphore.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace mmsystem {
namespace {

constexpr const char* caption = "MMSYSTEM";
constexpr size_t max_ports = 32;
constexpr size_t ring_bytes = 1 << 16;
constexpr size_t max_event = 4096;

struct Slot {
    std::atomic<bool> active{false};
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    jack_ringbuffer_t* ring = nullptr;
    std::mutex delivery; // input: held while delivering to sink
    InputSink* sink = nullptr;
};

struct Jack {
    std::mutex mutex; // client calls only
    jack_client_t* client = nullptr;
    std::atomic<bool> alive{false};
    std::atomic<uint64_t> cycles{0};
    std::array<Slot, max_ports> outputs;
    std::array<Slot, max_ports> inputs;
    sem_t wake;
    std::thread delivery;
    std::atomic<bool> stop{false};
};

Jack& jack() {
    static Jack* j = [] {
        auto* p = new Jack;
        sem_init(&p->wake, 0, 0);
        return p;
    }();
    return *j;
}

void jack_silence(const char*) {}

// An output record in the ring: the message's size and the frame time it arrived at, then
// its bytes.
struct OutRecord {
    uint16_t size;
    jack_nframes_t arrived;
};
constexpr size_t out_header = sizeof(uint16_t) + sizeof(jack_nframes_t);

bool peek_record(jack_ringbuffer_t* ring, OutRecord& r) {
    uint8_t h[out_header];
    if (jack_ringbuffer_read_space(ring) < out_header) return false;
    jack_ringbuffer_peek(ring, reinterpret_cast<char*>(h), out_header);
    r.size = uint16_t(h[0] | h[1] << 8);
    std::memcpy(&r.arrived, h + 2, sizeof r.arrived);
    return jack_ringbuffer_read_space(ring) >= out_header + r.size;
}

// The frames the timer may serve a message late on purpose, at this sample rate.
jack_nframes_t coalescing_frames(jack_client_t* client) {
    return jack_nframes_t(platform::timer_coalescing_ns * jack_get_sample_rate(client) /
                          1000000000u);
}

// What output ports add to what passes through them: one period and the coalescing time.
jack_nframes_t output_latency(jack_client_t* client) {
    return jack_get_buffer_size(client) + coalescing_frames(client);
}

// Real-time: no allocation, no locks. A message is due at the frame it arrived at plus the
// output latency: in this cycle at offset arrived + latency - start. One due later waits; one
// that is overdue (the cycle or the timer ran late) goes first, in order.
void drain_output(Slot& slot, jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(slot.port, frames);
    jack_midi_clear_buffer(buffer);
    const jack_nframes_t start = jack_last_frame_time(slot.client);
    const jack_nframes_t latency = frames + coalescing_frames(slot.client);
    jack_nframes_t last = 0;
    bool written = false;
    OutRecord r;
    while (peek_record(slot.ring, r)) {
        const int32_t offset = int32_t(r.arrived + latency - start);
        if (offset >= int32_t(frames)) break;
        jack_nframes_t at = offset < 0 ? 0 : jack_nframes_t(offset);
        if (at < last) at = last;
        jack_midi_data_t* event = jack_midi_event_reserve(buffer, at, r.size);
        if (!event && written) break; // the port buffer is full: the rest goes next cycle
        jack_ringbuffer_read_advance(slot.ring, out_header);
        if (!event) { // larger than an empty port buffer holds: it can never be written
            jack_ringbuffer_read_advance(slot.ring, r.size);
            continue;
        }
        jack_ringbuffer_read(slot.ring, reinterpret_cast<char*>(event), r.size);
        last = at;
        written = true;
    }
}

void report_latency(jack_latency_callback_mode_t mode, void*) {
    if (mode != JackCaptureLatency) return;
    Jack& j = jack();
    for (Slot& slot : j.outputs) {
        if (!slot.active.load(std::memory_order_acquire) || !slot.port) continue;
        const jack_nframes_t latency = output_latency(slot.client);
        jack_latency_range_t range{latency, latency};
        jack_port_set_latency_range(slot.port, JackCaptureLatency, &range);
    }
}

bool fill_input(Slot& slot, jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(slot.port, frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
        if (event.size > 0xFFFF || jack_ringbuffer_write_space(slot.ring) < 2 + event.size)
            continue; // no room: the event is lost, as on a flooded MIDI cable
        const uint8_t size_bytes[2] = {uint8_t(event.size), uint8_t(event.size >> 8)};
        jack_ringbuffer_write(slot.ring, reinterpret_cast<const char*>(size_bytes), 2);
        jack_ringbuffer_write(slot.ring, reinterpret_cast<const char*>(event.buffer), event.size);
        any = true;
    }
    return any;
}

int process(jack_nframes_t frames, void*) {
    Jack& j = jack();
    bool wake = false;
    for (Slot& slot : j.outputs)
        if (slot.active.load(std::memory_order_acquire)) drain_output(slot, frames);
    for (Slot& slot : j.inputs)
        if (slot.active.load(std::memory_order_acquire)) wake |= fill_input(slot, frames);
    j.cycles.fetch_add(1, std::memory_order_release);
    if (wake) sem_post(&j.wake);
    return 0;
}

void shutdown(void*) {
    jack().alive.store(false);
}

void deliver_inputs() {
    Jack& j = jack();
    std::array<uint8_t, max_event> event;
    while (!j.stop.load()) {
        timespec deadline;
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_nsec += 100000000;
        if (deadline.tv_nsec >= 1000000000) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000;
        }
        sem_timedwait(&j.wake, &deadline);
        for (Slot& slot : j.inputs) {
            std::lock_guard lock(slot.delivery);
            if (!slot.active.load() || !slot.sink) continue;
            uint8_t size_bytes[2];
            while (jack_ringbuffer_read(slot.ring, reinterpret_cast<char*>(size_bytes), 2) == 2) {
                const size_t size = size_bytes[0] | size_t(size_bytes[1]) << 8;
                const size_t kept = std::min(size, event.size());
                jack_ringbuffer_read(slot.ring, reinterpret_cast<char*>(event.data()), kept);
                if (size > kept) jack_ringbuffer_read_advance(slot.ring, size - kept);
                const bool exclusive = event[0] == 0xF0 || event[0] < 0x80;
                if (exclusive)
                    slot.sink->long_message(event.data(), kept);
                else
                    slot.sink->short_message(event.data(), kept);
            }
        }
    }
}

// Opens the client once; afterwards again only if the server went away.
bool connect_client(std::string& why) {
    Jack& j = jack();
    if (j.client && j.alive.load()) return true;
    if (j.client) {
        jack_client_close(j.client);
        j.client = nullptr;
    }
    jack_set_error_function(jack_silence);
    jack_set_info_function(jack_silence);
    jack_status_t status;
    j.client = jack_client_open("virella", JackNoStartServer, &status);
    if (!j.client) {
        why = "no JACK server is running";
        return false;
    }
    jack_set_process_callback(j.client, process, nullptr);
    jack_set_latency_callback(j.client, report_latency, nullptr);
    jack_on_shutdown(j.client, shutdown, nullptr);
    if (jack_activate(j.client) != 0) {
        jack_client_close(j.client);
        j.client = nullptr;
        why = "the JACK client cannot be activated";
        return false;
    }
    j.alive.store(true);
    if (!j.delivery.joinable()) j.delivery = std::thread(deliver_inputs);
    return true;
}

// Waits until the process callback has surely stopped looking at a deactivated slot.
void wait_two_cycles() {
    Jack& j = jack();
    const uint64_t start = j.cycles.load();
    for (int i = 0; i < 200 && j.alive.load() && j.cycles.load() < start + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Slot* open_slot(std::array<Slot, max_ports>& slots, const char* prefix, unsigned long flags,
                std::string& message) {
    Jack& j = jack();
    std::string why;
    if (!connect_client(why)) {
        message = "JACK: " + why;
        return nullptr;
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = slots[i];
        if (slot.port) continue;
        const std::string name = prefix + std::to_string(i);
        slot.port = jack_port_register(j.client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
        if (!slot.port) break;
        slot.ring = jack_ringbuffer_create(ring_bytes);
        jack_ringbuffer_mlock(slot.ring);
        slot.client = j.client;
        return &slot;
    }
    message = "JACK: no port could be registered";
    return nullptr;
}

// A busy server can refuse a connection for a moment after a port appears: try a few times.
// An existing connection counts as made.
bool connect_ports(jack_client_t* client, const char* from, const char* to) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        int r = jack_connect(client, from, to);
        if (r == 0 || r == EEXIST) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The caller has made sure nothing writes the slot's ring any more, and that the input
// delivery thread no longer reads it (inactive under the delivery lock).
void close_slot(Slot& slot, bool drain) {
    // What was sent last (the notes ended at stop) still leaves: let the process callback
    // drain an output's ring first, for a bounded time.
    Jack& owner = jack();
    for (int i = 0; drain && i < 200 && owner.alive.load() && slot.ring &&
                    jack_ringbuffer_read_space(slot.ring) > 0;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (drain && slot.ring && jack_ringbuffer_read_space(slot.ring) == 0) wait_two_cycles();
    slot.active.store(false, std::memory_order_release);
    wait_two_cycles();
    Jack& j = jack();
    if (j.client && slot.port) jack_port_unregister(j.client, slot.port);
    if (slot.ring) jack_ringbuffer_free(slot.ring);
    slot.port = nullptr;
    slot.ring = nullptr;
    slot.client = nullptr;
}

// JACK's frame for platform::moment_ns(). Both clocks run on CLOCK_MONOTONIC; only the
// distance back from now is converted, so no common origin is needed.
jack_nframes_t frame_of_moment(jack_client_t* client) {
    const jack_nframes_t now = jack_frame_time(client);
    const uint64_t now_ns = platform::now_ns(), moment = platform::moment_ns();
    if (moment >= now_ns) return now;
    const uint64_t back = (now_ns - moment) * jack_get_sample_rate(client) / 1000000000u;
    // A moment further back than the latency covers is late anyway: no need to reach it.
    const jack_nframes_t limit = 4 * output_latency(client);
    return now - jack_nframes_t(std::min<uint64_t>(back, limit));
}

class JackOutput : public OutputDevice {
  public:
    explicit JackOutput(std::string target) : target_(std::move(target)) {}
    std::string name() const override { return target_; }
    bool open(std::string& message) override {
        Jack& j = jack();
        std::lock_guard lock(j.mutex);
        Slot* slot = open_slot(j.outputs, "out_", JackPortIsOutput, message);
        if (!slot) return false;
        slot->active.store(true, std::memory_order_release);
        if (!connect_ports(j.client, jack_port_name(slot->port), target_.c_str())) {
            message = "JACK: cannot connect to \"" + target_ + "\"";
            close_slot(*slot, false);
            return false;
        }
        jack_recompute_total_latencies(j.client);
        std::lock_guard writer(write_mutex_);
        slot_ = slot;
        return true;
    }
    void close() override {
        Jack& j = jack();
        std::lock_guard lock(j.mutex);
        Slot* slot = nullptr;
        {
            // Under the writers' lock: once it is released no send touches the slot again.
            std::lock_guard writer(write_mutex_);
            slot = std::exchange(slot_, nullptr);
        }
        if (slot) close_slot(*slot, true);
    }
    // A full ring takes nothing and says so: the caller tries again rather than lose it.
    bool send_short(const uint8_t* bytes, size_t count) override { return write(bytes, count); }
    LongSend send_long(OutputHandle&, MIDIHDR* header) override {
        return write(header->data, header->buffer_length) ? LongSend::done : LongSend::full;
    }

  private:
    // False when the ring has no room for the whole message now. A closed port or a message
    // JACK cannot carry is dropped as taken: no retry would ever get it through.
    bool write(const uint8_t* bytes, size_t count) {
        std::lock_guard lock(write_mutex_); // one writer at a time into the ring
        if (!slot_ || count == 0 || count > 0xFFFF) return true;
        if (jack_ringbuffer_write_space(slot_->ring) < out_header + count) return false;
        // The moment the message reached the device, on JACK's frame clock: now, less how long
        // ago the moment it stands for was.
        const jack_nframes_t arrived = frame_of_moment(slot_->client);
        uint8_t header[out_header] = {uint8_t(count), uint8_t(count >> 8)};
        std::memcpy(header + 2, &arrived, sizeof arrived);
        jack_ringbuffer_write(slot_->ring, reinterpret_cast<const char*>(header), out_header);
        jack_ringbuffer_write(slot_->ring, reinterpret_cast<const char*>(bytes), count);
        return true;
    }
    std::string target_;
    std::mutex write_mutex_;
    Slot* slot_ = nullptr;
};

class JackInput : public InputDevice {
  public:
    explicit JackInput(std::string source) : source_(std::move(source)) {}
    std::string name() const override { return source_; }
    bool open(InputSink* sink, std::string& message) override {
        Jack& j = jack();
        std::lock_guard lock(j.mutex);
        slot_ = open_slot(j.inputs, "in_", JackPortIsInput, message);
        if (!slot_) return false;
        {
            std::lock_guard delivery(slot_->delivery);
            slot_->sink = sink;
        }
        slot_->active.store(true, std::memory_order_release);
        if (!connect_ports(j.client, source_.c_str(), jack_port_name(slot_->port))) {
            message = "JACK: cannot connect from \"" + source_ + "\"";
            close_locked();
            return false;
        }
        return true;
    }
    void close() override {
        std::lock_guard lock(jack().mutex);
        close_locked();
    }

  private:
    void close_locked() {
        if (!slot_) return;
        {
            // Under the delivery lock: once it is released the delivery thread skips the slot,
            // so its ring can go.
            std::lock_guard delivery(slot_->delivery);
            slot_->active.store(false, std::memory_order_release);
            slot_->sink = nullptr;
        }
        close_slot(*slot_, false);
        slot_ = nullptr;
    }
    std::string source_;
    Slot* slot_ = nullptr;
};

void add_ports(jack_client_t* client, unsigned long flags, std::vector<std::string>& out) {
    const char** names = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    if (!names) return;
    for (const char** n = names; *n; ++n) {
        jack_port_t* port = jack_port_by_name(client, *n);
        if (port && !jack_port_is_mine(client, port)) out.emplace_back(*n);
    }
    jack_free(names);
}

} // namespace

void add_jack_devices(OutputList& outputs, InputList& inputs) {
    Jack& j = jack();
    std::lock_guard lock(j.mutex);
    std::string why;
    if (!connect_client(why)) {
        message_box(caption, "JACK MIDI ports are not available: " + why + ".");
        return;
    }
    std::vector<std::string> writable, readable;
    add_ports(j.client, JackPortIsInput, writable);
    add_ports(j.client, JackPortIsOutput, readable);
    for (const std::string& name : writable) outputs.push_back(std::make_shared<JackOutput>(name));
    for (const std::string& name : readable) inputs.push_back(std::make_shared<JackInput>(name));
}

} // namespace mmsystem

namespace mmsystem {

jack_client_t* shared_jack_client() {
    Jack& j = jack();
    return j.alive.load(std::memory_order_acquire) ? j.client : nullptr;
}

} // namespace mmsystem

// ALSA sequencer ports as devices: every port of another client that can be written to (and
// subscribed) is an output device, every readable one an input device. One sequencer handle
// serves them all; a plain thread reads input events and delivers them to the sinks, and each
// open output has a thread of its own that writes what senders queued.
#include "mm_devices.h"
#include "send_queue.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <array>
#include <atomic>
#include <thread>

namespace mmsystem {
namespace {

constexpr const char* caption = "MMSYSTEM";
// The number of inputs that can be open at once, not the number that can be listed: a route is
// taken by open and given back by close.
constexpr size_t max_inputs = 32;
constexpr size_t coder_bytes = 4096;

// One open input. A slot is free while port is negative and sink is null, and it is filled and
// emptied as a whole with both mutexes of Alsa held.
struct InputRoute {
    int port = -1; // our port that receives from the device
    InputSink* sink = nullptr;
    snd_midi_event_t* decoder = nullptr;
};

// Where both mutexes are needed, mutex is taken before delivery. The reader thread takes only
// delivery, so a slow client call does not hold up input. A sink runs with delivery held and must
// not open or close an input from its callback, which would lock delivery again on the same
// thread.
struct Alsa {
    std::mutex mutex;    // client calls
    std::mutex delivery; // held while an input event is delivered; close takes it
    snd_seq_t* seq = nullptr;
    int client = -1;
    std::array<InputRoute, max_inputs> routes;
    std::thread reader;
    std::atomic<bool> stop{false};
};

// Allocated once and never destroyed: destroying a std::thread that is still joinable ends the
// process, and the reader may be running while statics are torn down.
Alsa& alsa() {
    static Alsa* a = new Alsa;
    return *a;
}

void alsa_silence(const char*, int, const char*, int, const char*, ...) {}

// The destination port picks the route. A free slot holds -1, which no event's port number equals,
// so events still queued for a closed input match nothing and are dropped.
void deliver(Alsa& a, snd_seq_event_t* ev) {
    std::lock_guard lock(a.delivery);
    for (InputRoute& route : a.routes) {
        if (route.port != ev->dest.port || !route.sink) continue;
        if (ev->type == SND_SEQ_EVENT_SYSEX) {
            // The pointer leads into the event's own data, so the sink has to use or copy the
            // bytes before it returns.
            route.sink->long_message(static_cast<const uint8_t*>(ev->data.ext.ptr),
                                     ev->data.ext.len);
            return;
        }
        uint8_t bytes[16];
        const long n = snd_midi_event_decode(route.decoder, bytes, sizeof bytes, ev);
        // Events with no MIDI form, such as subscription notices, decode to zero or an error and
        // stop here.
        if (n > 0) route.sink->short_message(bytes, size_t(n));
        return;
    }
}

void read_events() {
    Alsa& a = alsa();
    const int count = snd_seq_poll_descriptors_count(a.seq, POLLIN);
    std::array<pollfd, 8> fds{};
    const int used =
        snd_seq_poll_descriptors(a.seq, fds.data(), unsigned(std::min(count, 8)), POLLIN);
    while (!a.stop.load()) {
        // The time limit brings the loop back to look at stop even when no input arrives.
        if (poll(fds.data(), nfds_t(used), 100) <= 0) continue;
        // One read can bring several events into the library's buffer, where poll no longer sees
        // them, so they are drained until the non-blocking handle has none left.
        snd_seq_event_t* ev = nullptr;
        while (snd_seq_event_input(a.seq, &ev) >= 0 && ev) deliver(a, ev);
    }
}

// Called with the mutex held. A failure leaves seq null, so the next call tries again; after a
// success later calls return at once.
bool connect_sequencer(std::string& why) {
    Alsa& a = alsa();
    if (a.seq) return true;
    snd_lib_error_set_handler(alsa_silence);
    const int err = snd_seq_open(&a.seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (err < 0) {
        a.seq = nullptr;
        why = std::string("there is no ALSA sequencer (") + snd_strerror(err) + ")";
        return false;
    }
    snd_seq_set_client_name(a.seq, "Virella");
    a.client = snd_seq_client_id(a.seq);
    // Started last, because the thread uses seq from its first line without taking the mutex.
    a.reader = std::thread(read_events);
    return true;
}

struct Address {
    int client, port;
    std::string name;
};

void list_ports(Alsa& a, std::vector<Address>& writable, std::vector<Address>& readable) {
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // Starting from -1 makes the query return the first client; the port query below works the
    // same way.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(a.seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        // Skipping our own client keeps the ports made by open from being listed as devices.
        if (id == SND_SEQ_CLIENT_SYSTEM || id == a.client) continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(a.seq, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
            const Address address{id, snd_seq_port_info_get_port(port),
                                  snd_seq_port_info_get_name(port)};
            const unsigned write = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
            const unsigned read = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
            // Both bits must be set, since open reaches the device through a subscription. With
            // write = 2 + 64 = 66, a port with only 2 gives 2 and is left out; one with 99 (66 +
            // 33) enters both lists.
            if ((caps & write) == write) writable.push_back(address);
            if ((caps & read) == read) readable.push_back(address);
        }
    }
}

class AlsaOutput : public OutputDevice, SendTarget {
  public:
    explicit AlsaOutput(Address to) : to_(std::move(to)) {}
    std::string name() const override { return to_.name; }
    bool open(std::string& message) override {
        Alsa& a = alsa();
        std::lock_guard lock(a.mutex);
        port_ = snd_seq_create_simple_port(
            a.seq, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        // The steps run in order and stop at the first failure; close_locked then undoes just
        // those that were done.
        if (port_ < 0 || snd_seq_connect_to(a.seq, port_, to_.client, to_.port) < 0 ||
            snd_midi_event_new(coder_bytes, &encoder_) < 0) {
            message = "ALSA: cannot connect to \"" + to_.name + "\"";
            close_locked();
            return false;
        }
        snd_midi_event_no_status(encoder_, 1);
        // Last, because the queue's deliveries use port_ and encoder_.
        queue_.start(*this);
        return true;
    }
    void close() override {
        std::lock_guard lock(alsa().mutex);
        // The queue stops before the port and encoder it uses are released. Deliveries do not take
        // the Alsa mutex, so holding it here cannot block them.
        queue_.stop();
        close_locked();
    }
    bool send_short(const uint8_t* bytes, size_t count) override {
        return queue_.push_short(bytes, count);
    }
    LongSend send_long(OutputHandle& handle, MIDIHDR* header) override {
        return queue_.push_long(handle, header);
    }
    void reset() override { queue_.reset(); }

  private:
    // The queue's thread: the only one that writes to the port while it is open.
    void deliver_short(const uint8_t* bytes, size_t count, uint64_t) override {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        // Nothing of an earlier message carries over, so each call needs a whole message with its
        // status byte; an incomplete one yields no event and is dropped.
        snd_midi_event_reset_encode(encoder_);
        if (snd_midi_event_encode(encoder_, bytes, long(count), &ev) <= 0 ||
            ev.type == SND_SEQ_EVENT_NONE)
            return;
        output(ev);
    }
    void deliver_long(const uint8_t* bytes, size_t count, uint64_t) override {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        // The event stores the pointer, not a copy, so bytes must stay valid until output returns.
        snd_seq_ev_set_sysex(&ev, unsigned(count), const_cast<uint8_t*>(bytes));
        output(ev);
    }
    void output(snd_seq_event_t& ev) {
        snd_seq_ev_set_source(&ev, port_);
        // Addresses whatever is subscribed to port_, which open connected to the device; direct
        // then bypasses any sequencer queue and its scheduling.
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        snd_seq_event_output_direct(alsa().seq, &ev);
    }
    // Needs the Alsa mutex. It copes with a half-finished open, and clearing both fields makes a
    // second call harmless.
    void close_locked() {
        Alsa& a = alsa();
        if (port_ >= 0) snd_seq_delete_simple_port(a.seq, port_);
        if (encoder_) snd_midi_event_free(encoder_);
        port_ = -1;
        encoder_ = nullptr;
    }
    Address to_;
    SendQueue queue_{"ALSA"};
    int port_ = -1;
    snd_midi_event_t* encoder_ = nullptr;
};

class AlsaInput : public InputDevice {
  public:
    explicit AlsaInput(Address from) : from_(std::move(from)) {}
    std::string name() const override { return from_.name; }
    bool open(InputSink* sink, std::string& message) override {
        Alsa& a = alsa();
        std::lock_guard lock(a.mutex);
        // The loop runs on, so the last free slot wins: index 31 when all are free. With none free
        // route_ stays null and open fails below.
        for (InputRoute& r : a.routes)
            if (r.port < 0 && !r.sink) route_ = &r;
        const int port = snd_seq_create_simple_port(
            a.seq, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        snd_midi_event_t* decoder = nullptr;
        if (!route_ || port < 0 || snd_midi_event_new(coder_bytes, &decoder) < 0 ||
            snd_seq_connect_from(a.seq, port, from_.client, from_.port) < 0) {
            if (port >= 0) snd_seq_delete_simple_port(a.seq, port);
            if (decoder) snd_midi_event_free(decoder);
            route_ = nullptr;
            message = "ALSA: cannot connect from \"" + from_.name + "\"";
            return false;
        }
        // Turns running status off: two note-ons arrive as 90 3C 40 and 90 3E 40, not with the
        // second cut to 3E 40.
        snd_midi_event_no_status(decoder, 1);
        // Taken only to publish the finished route. Events that arrive between the connection and
        // this point find no route and are dropped.
        std::lock_guard delivery(a.delivery);
        *route_ = {port, sink, decoder};
        return true;
    }
    void close() override {
        Alsa& a = alsa();
        std::lock_guard lock(a.mutex);
        if (!route_) return;
        // Waits for a delivery in progress, so the decoder is not freed in use and the sink is not
        // called once close has returned.
        std::lock_guard delivery(a.delivery);
        snd_seq_delete_simple_port(a.seq, route_->port);
        snd_midi_event_free(route_->decoder);
        *route_ = InputRoute{};
        route_ = nullptr;
    }

  private:
    Address from_;
    InputRoute* route_ = nullptr;
};

} // namespace

// Lists the ports present at the time of the call; each device keeps just an address and connects
// when opened. Without a sequencer both lists stay as they were.
void add_alsa_devices(OutputList& outputs, InputList& inputs) {
    Alsa& a = alsa();
    std::lock_guard lock(a.mutex);
    std::string why;
    if (!connect_sequencer(why)) {
        message_box(caption, "ALSA MIDI ports are not available: " + why + ".");
        return;
    }
    std::vector<Address> writable, readable;
    list_ports(a, writable, readable);
    for (Address& w : writable) outputs.push_back(std::make_shared<AlsaOutput>(std::move(w)));
    for (Address& r : readable) inputs.push_back(std::make_shared<AlsaInput>(std::move(r)));
}

} // namespace mmsystem

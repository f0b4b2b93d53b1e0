// The time from a message arriving at a JACK MIDI input port to a client program reading it
// from its input ring through the manager service (pxmpc.so, the service, the ring and the
// PXM_INPUT notice), against a plain JACK client's own input-to-process time for the same
// messages in the same run. Both are measured from the moment the sending client wrote the
// message in its process callback; the number of notes the plain client found only in the next
// cycle (the graph's order) is printed beside its figures. Starts its own JACK server
// on the dummy back end and its own service. Prints `name: value` lines (microseconds).
#include "midiplx/midiplx.h"
#include "testing/child_process.h"
#include "testing/private_home.h"

#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

constexpr int messages = 400;
constexpr auto gap = std::chrono::microseconds(2500);

using Times = std::array<std::atomic<jack_time_t>, messages>;

// Writes the notes asked for through its ring at the start of its next cycle, noting when.
struct Sender {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    jack_ringbuffer_t* ring = jack_ringbuffer_create(1 << 12);
    Times sent{};
    std::array<jack_nframes_t, messages> cycle{};
    static int process(jack_nframes_t frames, void* self) {
        auto* s = static_cast<Sender*>(self);
        void* buffer = jack_port_get_buffer(s->port, frames);
        jack_midi_clear_buffer(buffer);
        uint16_t seq;
        while (jack_ringbuffer_read(s->ring, reinterpret_cast<char*>(&seq), 2) == 2) {
            const uint8_t note[3] = {0x90, uint8_t(seq / 128), uint8_t(seq % 128)};
            jack_midi_event_write(buffer, 0, note, 3);
            if (seq < messages) {
                s->sent[seq] = jack_get_time();
                s->cycle[seq] = jack_last_frame_time(s->client);
            }
        }
        return 0;
    }
};

// A plain JACK client: when its own process callback saw each note, and in which cycle.
struct PlainReceiver {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    Times seen{};
    std::array<jack_nframes_t, messages> cycle{};
    static int process(jack_nframes_t frames, void* self) {
        auto* r = static_cast<PlainReceiver*>(self);
        void* buffer = jack_port_get_buffer(r->port, frames);
        for (uint32_t i = 0, n = jack_midi_get_event_count(buffer); i < n; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, buffer, i) || e.size != 3) continue;
            const int seq = e.buffer[1] * 128 + e.buffer[2];
            if (seq >= messages) continue;
            r->seen[seq] = jack_get_time();
            r->cycle[seq] = jack_last_frame_time(r->client);
        }
        return 0;
    }
};

struct Stats {
    double p50 = -1, p99 = -1;
    size_t count = 0;
};

Stats stats(const Times& from, const Times& to) {
    std::vector<double> d;
    for (int i = 0; i < messages; ++i)
        if (from[i] && to[i]) d.push_back(double(int64_t(to[i] - from[i])));
    if (d.empty()) return {};
    std::sort(d.begin(), d.end());
    auto at = [&](double q) { return d[size_t(q * double(d.size() - 1))]; };
    return {at(0.5), at(0.99), d.size()};
}

void print(const char* name, const Stats& s) {
    std::printf("%s_p50_us: %.0f\n%s_p99_us: %.0f\n%s_messages: %zu\n", name, s.p50, name, s.p99,
                name, s.count);
}

bool open_client(jack_client_t*& client, jack_port_t*& port, const char* name, unsigned long flags,
                 JackProcessCallback process, void* self) {
    client = jack_client_open(name, JackNoStartServer, nullptr);
    if (!client) return false;
    port = jack_port_register(client, flags & JackPortIsInput ? "in" : "out",
                              JACK_DEFAULT_MIDI_TYPE, flags, 0);
    jack_set_process_callback(client, process, self);
    return port && jack_activate(client) == 0;
}

// Reads the ring at each PXM_INPUT until every note came or the time is up.
void read_service(int16_t handle, Times& read, std::chrono::steady_clock::time_point end) {
    int got = 0;
    while (got < messages && std::chrono::steady_clock::now() < end) {
        MIDINOTICE n;
        if (GETMIDINOTICE(&n, 50) < 0) return;
        uint8_t r[64];
        while (const int16_t len = GETMIDIMESSAGEIN(handle, r, sizeof r)) {
            if (len != 4 || r[0] != 0x90) continue;
            const int seq = r[2] * 128 + r[3];
            if (seq < messages && !read[seq]) {
                read[seq] = jack_get_time();
                ++got;
            }
        }
    }
}

void BM_JackInputLatency(benchmark::State& state) {
    const auto base = std::filesystem::temp_directory_path() /
                      ("virella-bench-input-" + std::to_string(::getpid()));
    if (!virella::test::make_private_home(base)) {
        state.SkipWithError("no settings directory");
        return;
    }
    const auto home = base / "home";
    // A synchronous server: every client in a cycle sees what the clients before it in the
    // graph wrote in that cycle, so neither path pays a period for the server's own mode.
    const std::string server = "virella-bench-input-" + std::to_string(::getpid());
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    // Inherited by jackd: a client gone first costs it a failed write, not its life (and its
    // slot in JACK's registry of servers).
    std::signal(SIGPIPE, SIG_IGN);
    virella::test::ChildProcess jackd, waiter;
    jackd.start({"jackd", "-S", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"},
                (home / "jackd.log").string());
    if (!waiter.start({"jack_wait", "-w", "-t", "10"}, (home / "wait.log").string()) ||
        waiter.wait(std::chrono::seconds(15)) != 0) {
        state.SkipWithError("no JACK server");
        return;
    }
    Sender sender;
    PlainReceiver plain;
    if (!open_client(plain.client, plain.port, "bench-plain", JackPortIsInput,
                     PlainReceiver::process, &plain) ||
        !open_client(sender.client, sender.port, "bench-send", JackPortIsOutput, Sender::process,
                     &sender)) {
        state.SkipWithError("no JACK clients");
        return;
    }
    jack_connect(sender.client, "bench-send:out", "bench-plain:in");
    std::ofstream(home / "MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpc.so=0, 0, 0\n";
    std::ofstream(home / "SYSTEM.INI") << "[Virella.MMSystem]\nSynthesizer=0\nALSA=0\nJACK=1\n";
    RINGBUF* in = ALLOCMIDIRING(4096);
    const int16_t handle = OPENMIDI(0, 7, CF_IMMEDIATE, in, nullptr);
    if (!handle) {
        state.SkipWithError(MIDIMANAGERERROR());
        return;
    }
    Times read{};
    for (auto _ : state) {
        std::thread send([&] {
            for (uint16_t seq = 0; seq < messages; ++seq) {
                jack_ringbuffer_write(sender.ring, reinterpret_cast<const char*>(&seq), 2);
                std::this_thread::sleep_for(gap);
            }
        });
        read_service(handle, read, std::chrono::steady_clock::now() + std::chrono::seconds(10));
        send.join();
    }
    CLOSEMIDI(handle);
    FREEMIDIBLOCK(in);
    const double period_us =
        1e6 * jack_get_buffer_size(sender.client) / jack_get_sample_rate(sender.client);
    const Stats reference = stats(sender.sent, plain.seen);
    // Whether the plain client ran after the sender in the cycle, or found the note a cycle on.
    int later = 0;
    for (int i = 0; i < messages; ++i)
        if (plain.seen[i] && plain.cycle[i] != sender.cycle[i]) ++later;
    const Stats measured = stats(sender.sent, read);
    jack_client_close(plain.client);
    jack_client_close(sender.client);
    jack_ringbuffer_free(sender.ring);
    // The service ends once its last client has gone; then the server it uses may go too.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    jackd.stop();
    std::filesystem::remove_all(base);
    std::printf("jack_period_us: %.0f\n", period_us);
    print("plain_jack_input_to_process", reference);
    std::printf("plain_jack_notes_a_cycle_later: %d\n", later);
    print("service_input_to_client_read", measured);
    std::fflush(stdout);
}

BENCHMARK(BM_JackInputLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// How late each message reaches a JACK client against the time it was due (sent), through
// pxmpc.so and mmsystem.so, against a plain JACK client writing the same messages: the floor
// that the JACK period sets. Starts its own JACK server on the dummy back end.
// Prints `name: value` lines (microseconds).
#include "child_process.h"
#include "driver_module.h"

#include "mmsystem/mm_virtual.h"
#include "platform/profile.h"

#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

// Each index travels as two 7-bit data bytes, so it has to stay below 16384; 400 needs a first
// byte of 0 to 3 only.
constexpr int messages = 400;
// At 2.5 ms apart a pass takes at least a second, and about two messages fall in each 5.3 ms JACK
// period, at shifting points within it.
constexpr auto gap = std::chrono::microseconds(2500);

// The receiving client: the arrival time of every note-on, by its sequence number.
struct Receiver {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    // Zero stands for "not arrived". The elements are atomic because JACK's process thread stores
    // them while the benchmark's thread reads and resets them.
    std::array<std::atomic<jack_time_t>, messages> arrived{};
    static int process(jack_nframes_t frames, void* self) {
        auto* r = static_cast<Receiver*>(self);
        void* buffer = jack_port_get_buffer(r->port, frames);
        // The frame time at which this cycle began; an event's own time is only an offset from it,
        // so the sum gives an absolute frame.
        const jack_nframes_t start = jack_last_frame_time(r->client);
        for (uint32_t i = 0, n = jack_midi_get_event_count(buffer); i < n; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, buffer, i) || e.size != 3 || (e.buffer[0] & 0xF0) != 0x90)
                continue;
            // Undoes the split made in run: index 300 is sent as 2 and 44, and 2 * 128 + 44 gives
            // 300 again.
            const int seq = e.buffer[1] * 128 + e.buffer[2];
            // Two data bytes can spell up to 16383, so the bound keeps a foreign note from writing
            // past the array.
            if (seq < messages) r->arrived[seq] = jack_frames_to_time(r->client, start + e.time);
        }
        return 0;
    }
};

// The reference sender: a ring drained into its own port each cycle.
struct PlainSender {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    jack_ringbuffer_t* ring = nullptr;
    static int process(jack_nframes_t frames, void* self) {
        auto* s = static_cast<PlainSender*>(self);
        void* buffer = jack_port_get_buffer(s->port, frames);
        // JACK needs an output MIDI buffer cleared in every cycle before events are written to it.
        jack_midi_clear_buffer(buffer);
        uint8_t msg[3];
        // Only whole messages are taken; fewer than three bytes wait for a later cycle.
        while (jack_ringbuffer_read_space(s->ring) >= 3) {
            jack_ringbuffer_read(s->ring, reinterpret_cast<char*>(msg), 3);
            jack_midi_event_write(buffer, 0, msg, 3);
        }
        return 0;
    }
};

struct Stats {
    double p50, p99, max;
};

// Sends the numbered messages one by one, noting when each was due, then compares those times with
// what the receiver's callback stored. The receiver must already be active and connected to
// whatever send writes to.
template <typename Send> Stats run(Receiver& r, Send send) {
    for (auto& a : r.arrived) a = 0;
    std::array<jack_time_t, messages> due{};
    for (int i = 0; i < messages; ++i) {
        due[i] = jack_get_time();
        send(uint8_t(i / 128), uint8_t(i % 128));
        std::this_thread::sleep_for(gap);
    }
    // Leaves dozens of periods for the last messages to arrive before the results are read.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<double> late;
    // Messages that never arrived are left out of the figures. The signed cast keeps an arrival
    // computed as slightly before its due time as a small negative number instead of a huge
    // unsigned one.
    for (int i = 0; i < messages; ++i)
        if (r.arrived[i]) late.push_back(double(int64_t(r.arrived[i] - due[i])));
    if (late.empty()) return {-1, -1, -1};
    std::sort(late.begin(), late.end());
    // The index is rounded down: with 400 values, 0.99 * 399 = 395.01 picks element 395.
    auto at = [&](double q) { return late[size_t(q * double(late.size() - 1))]; };
    return {at(0.5), at(0.99), late.back()};
}

void print(const char* name, const Stats& s) {
    std::printf("%s_p50_us: %.0f\n%s_p99_us: %.0f\n%s_max_us: %.0f\n", name, s.p50, name, s.p99,
                name, s.max);
}

void BM_JackLateness(benchmark::State& state) {
    const auto home = std::filesystem::temp_directory_path() / "virella-bench-drivers";
    std::filesystem::create_directories(home);
    ::setenv("VIRELLA_HOME", home.c_str(), 1);
    // The process id keeps servers of simultaneous runs apart.
    const std::string server = "virella-bench-" + std::to_string(::getpid());
    ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    for (const char* key : {"Synthesizer", "ALSA"})
        platform::write_profile_string(mmsystem::settings_section, key, "0",
                                       mmsystem::settings_file);
    drivers_test::ChildProcess jackd, waiter;
    jackd.start({"jackd", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"},
                (home / "jackd.log").string());
    // jack_wait gives up by itself after 10 seconds, inside the 15 allowed below.
    waiter.start({"jack_wait", "-w", "-t", "10"}, (home / "wait.log").string());
    if (waiter.wait(std::chrono::seconds(15)) != 0) {
        state.SkipWithError("no JACK server");
        return;
    }
    Receiver r;
    r.client = jack_client_open("bench-recv", JackNoStartServer, nullptr);
    r.port = jack_port_register(r.client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(r.client, Receiver::process, &r);
    jack_activate(r.client);
    // With 256 frames at 48000 Hz this is about 5333 microseconds.
    const double period_us = 1e6 * jack_get_buffer_size(r.client) / jack_get_sample_rate(r.client);

    PlainSender plain;
    plain.client = jack_client_open("bench-plain", JackNoStartServer, nullptr);
    plain.port =
        jack_port_register(plain.client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    // Made before activation, since the callback reads it from its first cycle. A pass writes only
    // 1200 bytes, so it cannot fill up.
    plain.ring = jack_ringbuffer_create(1 << 14);
    jack_set_process_callback(plain.client, PlainSender::process, &plain);
    jack_activate(plain.client);
    // JACK connects ports only once their clients are active.
    jack_connect(plain.client, "bench-plain:out", "bench-recv:in");

    mmsystem::refresh_devices();
    drivers_test::DriverModule pxmpc;
    PORTDRIVER record{};
    int16_t port = -1;
    if (pxmpc.load("pxmpc.so") && pxmpc.install(0, 0, 0, &record)) {
        // Looks for the driver port whose device name is the receiver's; port stays -1 if none
        // matches.
        for (int16_t p = 0; p < record.out_port_count; ++p) {
            MIDIOUTCAPS caps;
            if (midiOutGetDevCaps(uint32_t(p), &caps, sizeof caps) == 0 &&
                std::string(caps.name) == "bench-recv:in")
                port = p;
        }
    }
    Stats reference{}, measured{};
    for (auto _ : state) {
        reference = run(r, [&](uint8_t a, uint8_t b) {
            const uint8_t msg[3] = {0x90, a, b};
            jack_ringbuffer_write(plain.ring, reinterpret_cast<const char*>(msg), 3);
        });
        measured = run(r, [&](uint8_t a, uint8_t b) {
            for (uint8_t byte : {uint8_t(0x90), a, b}) pxmpc.send(int16_t(byte), port);
        });
    }
    if (pxmpc.remove) pxmpc.remove();
    // Closing the clients ends the callbacks that point at the local r and plain, and comes before
    // the server stops.
    jack_client_close(plain.client);
    jack_client_close(r.client);
    jackd.stop();
    std::printf("jack_period_us: %.0f\n", period_us);
    print("plain_jack_lateness", reference);
    print("pxmpc_jack_lateness", measured);
    std::fflush(stdout);
}

BENCHMARK(BM_JackLateness)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

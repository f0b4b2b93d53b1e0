// How exactly `virella --play` plays real MIDI files into JACK, beside a frame-exact reference
// player in the same run. Files come from other programs (python3-mido, csvmidi, abc2midi:
// tempo ramps, dense tracks, system exclusive), with mido's due time for every message. A JACK
// server on the dummy back end of its own, and a recording client of our own that stamps every
// message with its frame's time, hear both. Prints `name: value` lines per file and timer:
// lateness p50, p99 and max after removing the constant latency (the smallest delay every
// message pays), drift in ms per minute (the slope of delay against song time) and messages lost.
// A file of tempos that are no whole BPM is measured twice: against the file's own times, and
// against the times of the tempos the song holds (the nearest whole BPM), the fair measure of
// the timing; the worst lines use the latter. A lost message is also counted as missing when
// fewer of its bytes were heard than were due, and as lost in a starved cycle when it fell due
// within a period of a cycle the recorder did not see (JACK's frames jumped past it or the
// server ran it without the recorder): those the machine lost, not the player. The lines
// `_jack_xruns` and `_recorder_starved_cycles` say how often that happened per file.
// VIRELLA_BENCH_SECONDS sets the length of each file (default 60).
#include "child_process.h"

#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using drivers_test::ChildProcess;
using Bytes = std::vector<uint8_t>;
// Orders byte strings by length, then byte by byte, in a plain loop: gcc 12 at -O3 takes the
// library's memcmp over two vectors for an overread.
struct BytesLess {
    bool operator()(const Bytes& a, const Bytes& b) const {
        if (a.size() != b.size()) return a.size() < b.size();
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return a[i] < b[i];
        return false;
    }
};

struct Due {
    double seconds;
    Bytes bytes;
};

std::vector<Due> read_due(const fs::path& file) {
    std::vector<Due> out;
    std::ifstream in(file);
    double t;
    std::string hex;
    while (in >> t >> hex) {
        Bytes b;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            b.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
        out.push_back({t, b});
    }
    return out;
}

// A note-on of velocity 0 is a note-off; a note-off's velocity does not matter.
Bytes normal(Bytes b) {
    if (b.size() == 3 && ((b[0] & 0xF0) == 0x80 || ((b[0] & 0xF0) == 0x90 && b[2] == 0)))
        return {uint8_t(0x80 | (b[0] & 0x0F)), b[1], 0};
    return b;
}

// One received message: the microsecond its frame stands for on JACK's clock.
struct Heard {
    jack_time_t us;
    jack_nframes_t frame; // the frame itself, for the reference that writes by frames
    uint16_t size;
    uint8_t bytes[64];
};

class Recorder {
  public:
    bool open() {
        client_ = jack_client_open("recorder", JackNoStartServer, nullptr);
        if (!client_) return false;
        // Registered first: the first JACK MIDI input, so virella's output port 0.
        ports_[0] =
            jack_port_register(client_, "a_virella", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        ports_[1] =
            jack_port_register(client_, "reference", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        for (auto& h : heard_) h.resize(1 << 20);
        jack_set_process_callback(client_, process, this);
        jack_set_xrun_callback(
            client_,
            [](void* self) {
                static_cast<Recorder*>(self)->xruns_.fetch_add(1);
                return 0;
            },
            this);
        jack_on_shutdown(
            client_, [](void* self) { static_cast<Recorder*>(self)->dropped_ = true; }, this);
        return ports_[0] && ports_[1] && jack_activate(client_) == 0;
    }
    ~Recorder() {
        if (client_) jack_client_close(client_);
    }
    void clear() {
        for (auto& c : count_) c.store(0);
        xruns_.store(0);
        starved_count_.store(0);
    }
    // The frames of the cycles this client did not see (the server ran them without it) or saw
    // only after they had ended: what the players wrote in them may never have reached it.
    struct Frames {
        jack_nframes_t from, to;
    };
    std::vector<Frames> starved() const {
        return std::vector<Frames>(starved_.begin(),
                                   starved_.begin() + long(starved_count_.load()));
    }
    // Cycles the server found late since clear(): the machine starved JACK itself.
    uint64_t xruns() const { return xruns_.load(); }
    bool heard_any(int port) const { return count_[port].load() != 0; }
    std::vector<Heard> taken(int port) const {
        return std::vector<Heard>(heard_[port].begin(),
                                  heard_[port].begin() + long(count_[port].load()));
    }
    double latency_us(int port) const {
        jack_latency_range_t r{};
        jack_port_get_latency_range(ports_[port], JackCaptureLatency, &r);
        return 1e6 * r.min / jack_get_sample_rate(client_);
    }
    jack_client_t* client() const { return client_; }
    // The server dropped this client (a cycle it found too late): what follows is not heard.
    bool dropped() const { return dropped_; }

  private:
    static int process(jack_nframes_t frames, void* self) {
        auto* r = static_cast<Recorder*>(self);
        const jack_nframes_t start = jack_last_frame_time(r->client_);
        if (r->cycles_++ && start - r->last_start_ != frames)
            r->note_starved(r->last_start_ + frames, start);
        r->last_start_ = start;
        for (int p = 0; p < 2; ++p) {
            void* buffer = jack_port_get_buffer(r->ports_[p], frames);
            for (uint32_t i = 0, n = jack_midi_get_event_count(buffer); i < n; ++i) {
                jack_midi_event_t e;
                const size_t at = r->count_[p].load(std::memory_order_relaxed);
                if (jack_midi_event_get(&e, buffer, i) || at >= r->heard_[p].size()) continue;
                Heard& h = r->heard_[p][at];
                h.us = jack_frames_to_time(r->client_, start + e.time);
                h.frame = start + e.time;
                h.size = uint16_t(std::min<size_t>(e.size, sizeof h.bytes));
                std::copy(e.buffer, e.buffer + h.size, h.bytes);
                r->count_[p].store(at + 1, std::memory_order_release);
            }
        }
        if (jack_frames_since_cycle_start(r->client_) >= frames)
            r->note_starved(start, start + frames);
        return 0;
    }
    void note_starved(jack_nframes_t from, jack_nframes_t to) {
        const size_t at = starved_count_.load(std::memory_order_relaxed);
        if (at >= starved_.size()) return;
        starved_[at] = {from, to};
        starved_count_.store(at + 1, std::memory_order_release);
    }
    jack_client_t* client_ = nullptr;
    jack_port_t* ports_[2] = {};
    std::vector<Heard> heard_[2];
    std::atomic<size_t> count_[2] = {};
    std::atomic<uint64_t> xruns_{0};
    std::atomic<bool> dropped_{false};
    std::array<Frames, 4096> starved_{};
    std::atomic<size_t> starved_count_{0};
    // The process callback's own.
    uint64_t cycles_ = 0;
    jack_nframes_t last_start_ = 0;
};

// The reference: writes every message at the frame of its due time, from a start time handed
// over with the messages. The process callback alone owns its position in them; play and stop
// publish a new generation that it takes up at its next cycle.
class Reference {
  public:
    bool open() {
        client_ = jack_client_open("reference", JackNoStartServer, nullptr);
        if (!client_) return false;
        port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, process, this);
        jack_on_shutdown(
            client_, [](void* self) { static_cast<Reference*>(self)->dropped_ = true; }, this);
        return port_ && jack_activate(client_) == 0 &&
               jack_connect(client_, "reference:out", "recorder:reference") == 0;
    }
    ~Reference() {
        if (client_) jack_client_close(client_);
    }
    // Plays due from start_us on; the caller keeps due alive until stop() has returned.
    void play(const std::vector<Due>* due, jack_time_t start_us) { publish(due, start_us); }
    bool done() const { return finished_.load() == generation_.load(); }
    void stop() { publish(nullptr, 0); }
    jack_time_t start_us() const { return start_pending_; }
    // The frame the last play started from.
    jack_nframes_t start_frame() const { return start_frame_out_.load(); }
    // Heard messages of the reference with their times counted in frames from its start.
    std::vector<Heard> on_frame_clock(std::vector<Heard> heard) const {
        const double rate = double(jack_get_sample_rate(client_));
        for (Heard& h : heard)
            h.us = jack_time_t(std::llround(double(int32_t(h.frame - start_frame())) * 1e6 / rate));
        return heard;
    }
    bool dropped() const { return dropped_; }

  private:
    // Returns once the callback has taken up the new generation.
    void publish(const std::vector<Due>* due, jack_time_t start_us) {
        due_pending_ = due;
        start_pending_ = start_us;
        const uint64_t g = generation_.fetch_add(1, std::memory_order_acq_rel) + 1;
        while (taken_.load(std::memory_order_acquire) != g && !dropped_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    static int process(jack_nframes_t frames, void* self) {
        auto* r = static_cast<Reference*>(self);
        void* buffer = jack_port_get_buffer(r->port_, frames);
        jack_midi_clear_buffer(buffer);
        const uint64_t g = r->generation_.load(std::memory_order_acquire);
        if (g != r->taken_.load(std::memory_order_relaxed)) {
            r->due_ = r->due_pending_;
            // The start once on the frame clock; every message then by frames alone, so that a
            // busy machine's wavering estimate of time against frames moves nothing.
            r->start_frame_ = jack_time_to_frames(r->client_, r->start_pending_);
            r->start_frame_out_.store(r->start_frame_);
            r->next_ = 0;
            r->taken_.store(g, std::memory_order_release);
        }
        if (!r->due_) return 0;
        const jack_nframes_t start = jack_last_frame_time(r->client_);
        const double rate = double(jack_get_sample_rate(r->client_));
        jack_nframes_t last = 0;
        for (; r->next_ < r->due_->size(); ++r->next_) {
            const Due& d = (*r->due_)[r->next_];
            const jack_nframes_t at =
                r->start_frame_ + jack_nframes_t(std::llround(d.seconds * rate));
            const int32_t offset = int32_t(at - start);
            if (offset >= int32_t(frames)) break;
            last = std::max(last, offset < 0 ? 0 : jack_nframes_t(offset));
            if (jack_midi_event_write(buffer, last, d.bytes.data(), d.bytes.size())) break;
        }
        if (r->next_ >= r->due_->size()) r->finished_.store(g);
        return 0;
    }
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::atomic<bool> dropped_{false};
    std::atomic<uint64_t> generation_{0}, taken_{0}, finished_{0};
    const std::vector<Due>* due_pending_ = nullptr;
    jack_time_t start_pending_ = 0;
    std::atomic<jack_nframes_t> start_frame_out_{0};
    // The process callback's own.
    const std::vector<Due>* due_ = nullptr;
    jack_nframes_t start_frame_ = 0;
    size_t next_ = 0;
};

struct Figures {
    double p50 = -1, p99 = -1, max = -1, drift = 0, constant = 0;
    size_t lost = 0, matched = 0;
    // Of the lost, those never heard at all (fewer heard of their bytes than were due); the
    // rest were heard, but too far from their time to be matched.
    size_t missing = 0;
    // Of the lost, those due where the recorder missed a cycle: the machine starved JACK.
    size_t starved = 0;
};

// Whether a message expected at this time (in the measure's microseconds) fell in or next to a
// cycle the recorder missed.
using StarvedAt = std::function<bool(double expect_us)>;

// Matches each due message to the earliest unused heard one of the same bytes near its
// expected time (extras, such as the set-up before the start and the notes ended at stop, stay
// unmatched), then fits delay = a + b x song time over the messages after the first 50 ms (the
// ones at 0 may be sent before the clock starts). The expected time comes from the delay of
// the first matches in order.
Figures measure(const std::vector<Due>& due, const std::vector<Heard>& heard, double zero_us,
                const StarvedAt& starved_at) {
    std::vector<Bytes> got;
    std::vector<double> when;
    for (const Heard& h : heard) {
        Bytes b(h.bytes, h.bytes + h.size);
        // System exclusive in several events is one message.
        if (!got.empty() && !b.empty() && b[0] < 0x80 && !got.back().empty() &&
            got.back()[0] == 0xF0 && got.back().back() != 0xF7) {
            got.back().insert(got.back().end(), b.begin(), b.end());
            continue;
        }
        got.push_back(normal(b));
        when.push_back(double(h.us) - zero_us);
    }
    Figures f;
    // The delay, from the first messages after 50 ms matched in order.
    std::vector<double> first;
    for (size_t i = 0, k = 0; i < due.size() && first.size() < 25; ++i) {
        if (due[i].seconds < 0.05) continue;
        const Bytes want = normal(due[i].bytes);
        size_t j = k;
        while (j < got.size() && got[j] != want) ++j;
        if (j == got.size()) continue;
        first.push_back(when[j] - due[i].seconds * 1e6);
        k = j + 1;
    }
    if (first.empty()) return f;
    std::sort(first.begin(), first.end());
    const double delay = first[first.size() / 2];
    std::map<Bytes, std::vector<size_t>, BytesLess> by_bytes;
    for (size_t j = 0; j < got.size(); ++j) by_bytes[got[j]].push_back(j);
    std::map<Bytes, size_t, BytesLess> due_of;
    for (const Due& d : due) ++due_of[normal(d.bytes)];
    for (const auto& [bytes, count] : due_of) {
        const auto it = by_bytes.find(bytes);
        const size_t heard_count = it == by_bytes.end() ? 0 : it->second.size();
        if (count > heard_count) f.missing += count - heard_count;
    }
    std::map<Bytes, size_t, BytesLess> next_of;
    std::vector<std::pair<double, double>> points; // song seconds, delay us
    constexpr double window_us = 50000;
    for (const Due& d : due) {
        const Bytes want = normal(d.bytes);
        const double expect = d.seconds * 1e6 + delay;
        auto it = by_bytes.find(want);
        size_t& n = next_of[want];
        // Heard ones too early for this message cannot match any later one of the same bytes.
        // The set-up at time 0 may leave before the clock starts.
        const double earliest = d.seconds < 0.05 ? -1e300 : expect - window_us;
        while (it != by_bytes.end() && n < it->second.size() && when[it->second[n]] < earliest) ++n;
        if (it == by_bytes.end() || n >= it->second.size() ||
            when[it->second[n]] > expect + window_us) {
            ++f.lost;
            const bool starved = starved_at(expect);
            if (starved) ++f.starved;
            if (std::getenv("VIRELLA_BENCH_LOST")) { // which ones, for a look at why
                std::fprintf(stderr, "lost %.6f%s", d.seconds, starved ? " in-starved-cycle" : "");
                for (uint8_t b : d.bytes) std::fprintf(stderr, " %02X", b);
                std::fprintf(stderr, " heard-of-these %zu used %zu",
                             it == by_bytes.end() ? size_t(0) : it->second.size(), size_t(n));
                if (it != by_bytes.end() && n < it->second.size())
                    std::fprintf(stderr, " next-heard-off-by-ms %.3f",
                                 (when[it->second[n]] - expect) / 1000.0);
                std::fprintf(stderr, "\n");
            }
            continue;
        }
        const size_t k = it->second[n++];
        ++f.matched;
        if (d.seconds >= 0.05) points.push_back({d.seconds, when[k] - d.seconds * 1e6});
    }
    if (points.size() < 2) return f;
    double st = 0, sd = 0, stt = 0, std_ = 0;
    for (auto [t, d] : points) st += t, sd += d, stt += t * t, std_ += t * d;
    const double n = double(points.size());
    const double b = (n * std_ - st * sd) / (n * stt - st * st);
    std::vector<double> residual;
    for (auto [t, d] : points) residual.push_back(d - b * t);
    std::sort(residual.begin(), residual.end());
    f.constant = residual.front();
    for (double& r : residual) r = (r - f.constant) / 1000.0;
    auto q = [&](double p) { return residual[size_t(p * double(residual.size() - 1))]; };
    f.p50 = q(0.5), f.p99 = q(0.99), f.max = residual.back();
    f.drift = b * 60.0 / 1000.0; // us per second of song -> ms per minute
    return f;
}

void print(const std::string& name, const Figures& f) {
    std::printf("%s_lateness_p50_ms: %.3f\n%s_lateness_p99_ms: %.3f\n%s_lateness_max_ms: %.3f\n"
                "%s_drift_ms_per_min: %.4f\n%s_events_lost: %zu\n%s_events_missing: %zu\n"
                "%s_events_lost_in_starved_cycles: %zu\n%s_events_matched: %zu\n",
                name.c_str(), f.p50, name.c_str(), f.p99, name.c_str(), f.max, name.c_str(),
                f.drift, name.c_str(), f.lost, name.c_str(), f.missing, name.c_str(), f.starved,
                name.c_str(), f.matched);
}

void BM_PlayIntoJack(benchmark::State& state) {
    const double seconds = std::getenv("VIRELLA_BENCH_SECONDS")
                               ? std::atof(std::getenv("VIRELLA_BENCH_SECONDS"))
                               : 60.0;
    const fs::path base =
        fs::temp_directory_path() / ("virella-bench-play-" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "home");
    const std::string server = "virella-bench-play-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("VIRELLA_HOME", (base / "home").c_str(), 1);
    std::ofstream(base / "home" / "SYSTEM.INI")
        << "[Virella.MMSystem]\nSynthesizer=0\nALSA=0\nJACK=1\n";

    ChildProcess make, jackd, waiter;
    make.start({"/usr/bin/python3", BENCH_PLAYBACK_DIR "/make_files.py", (base / "files").string(),
                std::to_string(seconds)},
               (base / "make.log").string());
    if (make.wait(std::chrono::seconds(120)) != 0) {
        state.SkipWithError(
            "the peer tools could not write the files (python3-mido, csvmidi, abc2midi)");
        return;
    }
    // JACK allows a few servers at a time on a machine: when others hold them, try again.
    bool up = false;
    for (int attempt = 0; attempt < 20 && !up; ++attempt) {
        jackd.stop();
        jackd.start({"jackd", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"},
                    (base / "jackd.log").string());
        waiter.start({"jack_wait", "-w", "-t", "5"}, (base / "wait.log").string());
        up = waiter.wait(std::chrono::seconds(10)) == 0;
    }
    if (!up) {
        state.SkipWithError("no JACK server");
        return;
    }
    Recorder recorder;
    Reference reference;
    if (!recorder.open() || !reference.open()) {
        state.SkipWithError("the JACK clients could not be opened");
        return;
    }
    struct Run {
        const char* file;
        bool multimedia;
    };
    const Run runs[] = {{"ramp", false},    {"dense", false},    {"sysex", false},
                        {"csvmidi", false}, {"abc2midi", false}, {"ramp", true},
                        {"fraction", false}};
    double latency_ms = -1;
    // VIRELLA_BENCH_FILES="abc2midi ramp" plays only those files.
    std::vector<std::string> only;
    if (const char* list = std::getenv("VIRELLA_BENCH_FILES")) {
        std::istringstream words(list);
        for (std::string w; words >> w;) only.push_back(w);
    }
    for (auto _ : state) {
        std::vector<Figures> all_v, all_r;
        for (const Run& run : runs) {
            if (!only.empty() && std::find(only.begin(), only.end(), run.file) == only.end())
                continue;
            const fs::path mid = base / "files" / (std::string(run.file) + ".mid");
            const std::vector<Due> due = read_due(mid.string() + ".due");
            // A fresh runtime directory: a fresh manager service with these settings.
            const fs::path rt =
                base / ("run-" + std::string(run.file) + (run.multimedia ? "-mm" : ""));
            fs::create_directories(rt);
            fs::permissions(rt, fs::perms::owner_all);
            setenv("XDG_RUNTIME_DIR", rt.c_str(), 1);
            std::ofstream(base / "home" / "MPlxDemo.INI")
                << "[MIDIPlx.Ports]\npxmpc.so=0, 0, 0\n[MIDIPlx.Timer]\nMultimedia="
                << (run.multimedia ? 1 : 0) << "\nTiming=1\n[MIDIPlx.MMInputs]\n"
                << "MMDExclude0=0\nMMDExclude1=0\nMMDExclude2=0\nMMDExclude3=0\n";
            recorder.clear();
            ChildProcess player;
            player.start(
                {std::string(VIRELLA_BIN_DIR) + "/virella", "--play", mid.string(), "--port", "0"},
                (rt / "play.log").string());
            reference.play(&due, jack_get_time() + 1500000);
            // The latency virella's port reports, read while it is connected.
            for (int i = 0; i < 400 && !recorder.heard_any(0); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            latency_ms = recorder.latency_us(0) / 1000.0;
            // A file may run longer than the length asked for (abc2midi repeats whole tunes).
            const double length = due.empty() ? seconds : due.back().seconds;
            const int rc = player.wait(std::chrono::milliseconds(int64_t(length * 1000) + 60000));
            while (!reference.done() && !reference.dropped())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            reference.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the last periods
            const std::string name =
                std::string(run.file) + (run.multimedia ? "_multimedia" : "_system");
            if (rc != 0) std::printf("%s_exit_status: %d\n", name.c_str(), rc);
            if (recorder.dropped()) std::printf("%s_recorder_dropped_by_jack: 1\n", name.c_str());
            if (reference.dropped()) std::printf("%s_reference_dropped_by_jack: 1\n", name.c_str());
            const std::vector<Due> held = read_due(mid.string() + ".held.due");
            const bool fractional =
                !held.empty() && (held.size() != due.size() ||
                                  std::fabs(held.back().seconds - due.back().seconds) > 1e-6);
            // A lost message whose frame lies within a period of a cycle the recorder missed.
            const std::vector<Recorder::Frames> starved = recorder.starved();
            std::printf("%s_jack_xruns: %llu\n%s_recorder_starved_cycles: %zu\n", name.c_str(),
                        static_cast<unsigned long long>(recorder.xruns()), name.c_str(),
                        starved.size());
            const jack_nframes_t period = jack_get_buffer_size(recorder.client());
            auto near_starved = [&](jack_nframes_t frame) {
                for (const Recorder::Frames& s : starved)
                    if (int32_t(frame - s.from) >= -int32_t(period) &&
                        int32_t(frame - s.to) < int32_t(period))
                        return true;
                return false;
            };
            const double rate = double(jack_get_sample_rate(recorder.client()));
            const StarvedAt reference_starved = [&](double us) {
                return near_starved(reference.start_frame() +
                                    jack_nframes_t(std::llround(us * rate / 1e6)));
            };
            // Virella's times came from JACK's estimate of time against frames as it was when
            // each message was heard, which a jump of the frames moves: a lost one's frame is
            // taken from the heard message nearest in time.
            const std::vector<Heard> heard_v = recorder.taken(0);
            const StarvedAt virella_starved = [&](double us) {
                auto it =
                    std::lower_bound(heard_v.begin(), heard_v.end(), us,
                                     [](const Heard& h, double t) { return double(h.us) < t; });
                if (it == heard_v.end() && it != heard_v.begin()) --it;
                if (it == heard_v.end()) return false;
                if (it != heard_v.begin() && us - double(std::prev(it)->us) < double(it->us) - us)
                    --it;
                return near_starved(
                    it->frame + jack_nframes_t(std::llround((us - double(it->us)) * rate / 1e6)));
            };
            const Figures r =
                measure(due, reference.on_frame_clock(recorder.taken(1)), 0.0, reference_starved);
            const Figures v = measure(due, heard_v, 0.0, virella_starved);
            // The song follows the file's own tempos; beside it, how far it is from the same
            // file played at whole BPM.
            if (fractional)
                print("virella_" + name + "_against_whole_bpm",
                      measure(held, heard_v, 0.0, virella_starved));
            print("virella_" + name, v);
            print("reference_" + name, r);
            all_v.push_back(v), all_r.push_back(r);
        }
        auto worst = [](const std::vector<Figures>& fs_) {
            Figures w{0, 0, 0, 0, 0, 0, 0};
            for (const Figures& f : fs_) {
                w.p50 = std::max(w.p50, f.p50), w.p99 = std::max(w.p99, f.p99);
                w.max = std::max(w.max, f.max), w.lost += f.lost, w.matched += f.matched;
                w.missing += f.missing, w.starved += f.starved;
                if (std::fabs(f.drift) > std::fabs(w.drift)) w.drift = f.drift;
            }
            return w;
        };
        print("virella_worst", worst(all_v));
        print("reference_worst", worst(all_r));
        std::printf("port_latency_ms: %.3f\n", latency_ms);
    }
    jackd.stop();
    fs::remove_all(base);
}

BENCHMARK(BM_PlayIntoJack)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();

// The manager's clock and JACK's peers through the real service: jack_midi_clock drives it in
// MIDI-clock mode, jack_mclk_dump measures the clock it sends, and jack_transport starts, stops
// and moves it when it follows the JACK transport; leading, it starts, stops and moves the
// transport.
#include "jack_input_fixture.h"
#include "midiplx/types.h"

#include <jack/jack.h>
#include <jack/transport.h>

#include <algorithm>
#include <cstdio>

namespace {

using std::chrono::seconds;
using virella::test::ChildProcess;
using virella::test::wait_until;

// Runs jack_transport with these commands on its input; whether it ended well.
bool transport(const std::string& commands) {
    FILE* p = popen("jack_transport >/dev/null 2>&1", "w");
    if (!p) return false;
    std::fputs(commands.c_str(), p);
    return pclose(p) == 0;
}

// The clock lines jack_mclk_dump -n printed, with the tempo it measured ("flt"), and its
// start and stop events.
struct Dump {
    int clocks = 0, starts = 0, stops = 0;
    std::vector<double> bpm; // the measured tempo at each clock, once it has one
    // The middle of the measured tempi: a clock the loaded machine delays moves a few.
    double median_bpm() const {
        if (bpm.empty()) return 0;
        std::vector<double> sorted = bpm;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};
Dump read_dump(const std::string& log) {
    std::ifstream in(log);
    Dump d;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("(0xfa)") != std::string::npos) ++d.starts;
        if (line.find("(0xfc)") != std::string::npos) ++d.stops;
        if (line.rfind("CLK", 0) != 0) continue;
        ++d.clocks;
        double bpm = 0;
        const size_t at = line.find("flt:");
        if (at != std::string::npos && std::sscanf(line.c_str() + at, "flt: %lf", &bpm) == 1)
            d.bpm.push_back(bpm);
    }
    return d;
}

// The programs open a timed client with an output ring: with none, a client has nothing more to
// play, and the clock stops when no timed client has.
class JackClock : public JackInputService {
  protected:
    long long info(Program& p, int selector) {
        return p.number("info " + std::to_string(selector));
    }
    void TearDown() override {
        // The server goes before the peers: they see it shut down and end by themselves.
        JackInputService::TearDown();
        dump_.stop();
        peer_.stop();
    }
    ChildProcess peer_, dump_;
};

TEST_F(JackClock, JackMidiClockDrivesModeOneAndThePositionFollowsIt) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_TRUE(peer_.start({"jack_midi_clock", "-b", "120"}, env_.home + "/mclk.log"));
    ASSERT_NO_FATAL_FAILURE(wait_port("jack_midi_clock:mclk_out"));
    // The dump counts the same clocks the manager hears.
    const std::string log = env_.home + "/dump.log";
    ASSERT_TRUE(dump_.start({"jack_mclk_dump", "-n", "jack_midi_clock:mclk_out"}, log));
    ASSERT_NO_FATAL_FAILURE(wait_port("jack_mclk_dump:"));
    write_settings("");
    Program p;
    ASSERT_GT(p.number("open " + std::to_string(CF_TICKTIME) + " 5 4096"), 0);
    p.command("set " + std::to_string(MS_SYNCMODE) + " 1");
    ASSERT_EQ(info(p, MS_SYNCMODE), 1);
    ASSERT_TRUE(transport("play\n"));
    ASSERT_TRUE(wait_until([&] { return info(p, MS_RUNNING) == 1; }, seconds(10)));
    // About two seconds of song at 120 beats a minute, 480 ticks a beat.
    EXPECT_TRUE(wait_until([&] { return info(p, MS_TICKTIME) >= 1920; }, seconds(10)));
    ASSERT_TRUE(transport("stop\n"));
    ASSERT_TRUE(wait_until([&] { return info(p, MS_RUNNING) == 0; }, seconds(10)));
    EXPECT_TRUE(wait_until([&] { return read_dump(log).stops == 1; }, seconds(5)));
    const long long ticks = info(p, MS_TICKTIME);
    const Dump d = read_dump(log);
    p.finish();
    EXPECT_EQ(d.starts, 1);
    // The dump times the clocks by the cycles it is given: a loaded machine spreads them.
    EXPECT_NEAR(d.median_bpm(), 120.0, 1.5);
    // The first clock only starts the song; each later one is 20 ticks. Either client may lose
    // a clock in a cycle the loaded machine gives it too late: one clock either way.
    ASSERT_GT(d.clocks, 1);
    EXPECT_NEAR(double(ticks), 20.0 * (d.clocks - 1), 20.0);
    EXPECT_EQ(ticks % 20, 0);
}

TEST_F(JackClock, JackMclkDumpMeasuresTheClockTheManagerSendsAtTheSetTempo) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    const std::string log = env_.home + "/dump.log";
    ASSERT_TRUE(dump_.start({"jack_mclk_dump", "-n"}, log));
    ASSERT_NO_FATAL_FAILURE(wait_port("jack_mclk_dump:"));
    write_settings("");
    Program p;
    ASSERT_GT(p.number("open " + std::to_string(CF_TICKTIME) + " 5 4096"), 0);
    ASSERT_EQ(info(p, MS_OUTPORTCOUNT), 1);
    p.command("set " + std::to_string(MS_BPM) + " 100");
    p.command("set " + std::to_string(MS_SENDCLOCK) + " 1");
    ASSERT_EQ(info(p, MS_BPM), 100);
    ASSERT_EQ(p.command("start"), "1");
    // Four beats of clock: 96 clocks, 25 ms apart at 100 beats a minute.
    EXPECT_TRUE(wait_until([&] { return read_dump(log).clocks >= 96; }, seconds(15)));
    p.command("stop");
    const long long ticks = info(p, MS_TICKTIME);
    // A clock at tick 0 and at every 20 ticks after, up to where the song stopped.
    EXPECT_TRUE(wait_until([&] { return read_dump(log).stops == 1; }, seconds(5)));
    const Dump d = read_dump(log);
    p.finish();
    EXPECT_EQ(d.starts, 1);
    // The dump may lose a clock in a cycle the loaded machine gives it too late.
    EXPECT_NEAR(double(d.clocks), double(ticks / 20 + 1), 1.0);
    EXPECT_NEAR(d.median_bpm(), 100.0, 1.0);
}

// With "JackTransport=1" the clock follows the transport that jack_transport moves.
TEST_F(JackClock, FollowingTheTransportJackTransportStartsStopsAndMovesTheClock) {
    ASSERT_NO_FATAL_FAILURE(start({"midi-source"}, "[MIDIPlx.Settings]\nJackTransport=1\n"));
    Program p;
    ASSERT_GT(p.number("open " + std::to_string(CF_TICKTIME) + " 5 4096"), 0);
    // 96000 frames at 48 kHz: two seconds, 1920 ticks at 120 beats of 480.
    ASSERT_TRUE(transport("locate 96000\n"));
    EXPECT_TRUE(wait_until([&] { return info(p, MS_MSECTIME) == 2000; }, seconds(5)));
    EXPECT_EQ(info(p, MS_TICKTIME), 1920);
    ASSERT_TRUE(transport("play\n"));
    // PXM_CLOCKSTART, continuing from where the transport stands when the manager sees it
    // roll: at 1920, or a few milliseconds on when a loaded machine looks late.
    const std::string started = p.command("expect 1111 5000");
    ASSERT_EQ(started.rfind("0 ", 0), 0u) << started;
    const long at = std::stol(started.substr(2));
    EXPECT_GE(at, 1920) << started;
    EXPECT_LE(at, 1920 + 48) << started;
    EXPECT_TRUE(wait_until([&] { return info(p, MS_RUNNING) == 1; }, seconds(5)));
    EXPECT_TRUE(wait_until([&] { return info(p, MS_MSECTIME) > 2000; }, seconds(5)));
    ASSERT_TRUE(transport("stop\n"));
    EXPECT_TRUE(wait_until([&] { return info(p, MS_RUNNING) == 0; }, seconds(5)));
    EXPECT_NE(p.command("expect 1112 5000"), "timeout"); // PXM_CLOCKSTOP
    p.finish();
}

// The transport as a test's own JACK client sees it.
struct TransportProbe {
    jack_client_t* client = jack_client_open("transport-probe", JackNoStartServer, nullptr);
    ~TransportProbe() {
        if (client) jack_client_close(client);
    }
    jack_transport_state_t state(jack_nframes_t* frame = nullptr) {
        jack_position_t pos{};
        const jack_transport_state_t s = jack_transport_query(client, &pos);
        if (frame) *frame = pos.frame;
        return s;
    }
};

// With "JackTransport=2" the clock leads: its start rolls the transport, its stop stops it
// where the song stands, and a new position moves it.
TEST_F(JackClock, LeadingTheTransportTheClockStartsStopsAndMovesIt) {
    ASSERT_NO_FATAL_FAILURE(start({"midi-source"}, "[MIDIPlx.Settings]\nJackTransport=2\n"));
    TransportProbe probe;
    ASSERT_NE(probe.client, nullptr);
    Program p;
    ASSERT_GT(p.number("open " + std::to_string(CF_TICKTIME) + " 5 4096"), 0);
    p.command("position 1500");
    jack_nframes_t frame = 0;
    EXPECT_TRUE(wait_until(
        [&] { return probe.state(&frame) == JackTransportStopped && frame == 72000; }, seconds(5)))
        << frame;
    ASSERT_EQ(p.command("start"), "1");
    EXPECT_TRUE(wait_until([&] { return probe.state() == JackTransportRolling; }, seconds(5)));
    EXPECT_TRUE(wait_until([&] { return info(p, MS_MSECTIME) > 100; }, seconds(5)));
    p.command("stop");
    const long long ms = info(p, MS_MSECTIME);
    EXPECT_TRUE(wait_until(
        [&] {
            return probe.state(&frame) == JackTransportStopped && frame == jack_nframes_t(ms * 48);
        },
        seconds(5)))
        << frame << " frames for " << ms << " ms";
    p.finish();
}

} // namespace

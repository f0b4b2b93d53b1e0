// The timer sleeps until something is due. Under a test clock that honours the manager's
// deferrals a song plays with far fewer interrupts, yet every byte leaves with the moment it
// was due, exactly as with an interrupt every period; a stopped clock takes none at all until
// a call, an input or an immediate client's ring needs one.
#include "support.h"

#include "platform/clock.h"

#include <map>

namespace midiplx::test {
namespace {

constexpr uint64_t ms_ns = 1000000;

struct Played {
    std::vector<FakeSent> bytes;
    uint32_t interrupts = 0;
    uint32_t song_ms = 0, song_ticks = 0;
};

std::vector<std::pair<uint8_t, uint64_t>> bytes_and_moments(const Played& p) {
    std::vector<std::pair<uint8_t, uint64_t>> out;
    for (const FakeSent& s : p.bytes) out.emplace_back(s.byte, s.moment);
    return out;
}

// Interrupts until virtual time end_ns, counted.
uint32_t run_until(uint64_t end_ns) {
    uint32_t n = 0;
    while (platform::now_ns() < end_ns && platform::test_clock::step()) ++n;
    return n;
}

class NextDue : public ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        fake_->clock = &platform::moment_ns;
    }
    Ring& out_ring(int16_t handle) { return *rings_[size_t(handle - MIDIPLX_HANDLE_BASE) * 2 + 1]; }
    // A timed record: status, port, due time, data.
    static void put_timed(Ring& r, uint32_t due, std::initializer_list<uint8_t> msg) {
        const std::vector<uint8_t> t = le32(due);
        std::vector<uint8_t> rec{*msg.begin(), 0, t[0], t[1], t[2], t[3]};
        rec.insert(rec.end(), msg.begin() + 1, msg.end());
        for (uint8_t b : rec) r.put({b});
    }
    // A song of close and far notes (with their ends, or only the notes in time order) with a
    // metronome and MIDI clock, played from zero for 3 s
    // of virtual time after the start, with a tempo change by call after the first second;
    // the interrupts of the last two seconds counted.
    static uint8_t key_of(uint32_t due) { return uint8_t(30 + due % 97); }
    Played play(bool deferring, int16_t client_flags, bool immediate_client, bool multimedia,
                bool tempo_map, bool in_order = false) {
        platform::test_clock::honour_deferrals(deferring);
        write_settings(std::string("[MIDIPlx.Ports]\nfakedrv.so=2, 330, 0\n[MIDIPlx.Timer]\n") +
                       "Multimedia=" + (multimedia ? "1" : "0") + "\n");
        const int16_t h = open_client(5, client_flags, 4096);
        EXPECT_EQ(manager_->multimedia_timer(), multimedia);
        if (immediate_client) open_client(6, CF_IMMEDIATE, 256);
        use_timer(1);
        manager_->SETFLAGSMIDI(MS_METRONOME, 1);
        manager_->SETFLAGSMIDI(MS_SENDCLOCK, 1);
        if (tempo_map) {
            // Tempo steps between and on the notes' ticks.
            rings_.push_back(std::make_unique<Ring>(64));
            Ring& map = *rings_.back();
            for (auto [tick, bpm] : {std::pair{8u, 97}, {480u, 61}, {1000u, 200}, {1501u, 133}}) {
                const std::vector<uint8_t> t = le32(tick);
                map.put({CONDUCTOR_TEMPO, t[0], t[1], t[2], t[3], uint8_t(bpm), 0});
            }
            map.put({CONDUCTOR_END});
            EXPECT_EQ(manager_->SETMIDITEMPOMAP(h, map.get()), 1);
        }
        Ring& r = out_ring(h);
        // Each note's end follows it in the ring, so some records wait behind a later one.
        for (uint32_t due : {0u, 1u, 7u, 14u, 15u, 100u, 480u, 487u, 960u, 1500u, 1501u, 2400u}) {
            put_timed(r, due, {0x90, key_of(due), 100});
            if (!in_order) put_timed(r, due + 3, {0x80, key_of(due), 0});
        }
        r.put({MIDIPLX_DATA_END});
        EXPECT_EQ(start_clock(), 1);
        clear_sent();
        const uint64_t started = platform::now_ns();
        Played p;
        // The call comes at the same moment in both plays, between two wake-ups when the timer
        // sleeps: it must see the song time as it stands then.
        platform::test_clock::advance_ns(started + 1000 * ms_ns + 300000 - platform::now_ns());
        manager_->SETMIDIBPM(90);
        p.interrupts = run_until(started + 3000 * ms_ns);
        p.bytes = sent_records();
        p.song_ms = uint32_t(manager_->INFOMIDI(MS_MSECTIME));
        p.song_ticks = uint32_t(manager_->INFOMIDI(MS_TICKTIME));
        return p;
    }
};

// Each case plays once with an interrupt every period and once with the timer told to sleep.
TEST_F(NextDue, DeferredPlayGivesTheSameBytesAtTheSameMomentsWithFewerInterrupts) {
    struct Case {
        const char* what;
        int16_t flags;
        bool immediate, multimedia, tempo_map;
        uint32_t most_interrupts; // with deferral, of the 2000 periods counted
    } cases[] = {
        {"ticks", CF_TICKTIME, false, false, false, 150},
        {"milliseconds", CF_MSECTIME, false, false, false, 150},
        {"ticks under a tempo map", CF_TICKTIME, false, false, true, 150},
        // Its ring is looked at every 20 ms besides.
        {"ticks beside an immediate client", CF_TICKTIME, true, false, false, 250},
#ifdef MIDIPLX_HAVE_MMSYSTEM
        {"ticks on the multimedia timer", CF_TICKTIME, false, true, true, 150},
#endif
    };
    for (const Case& c : cases) {
        const Played every = play(false, c.flags, c.immediate, c.multimedia, c.tempo_map);
        TearDown();
        SetUp();
        const Played deferred = play(true, c.flags, c.immediate, c.multimedia, c.tempo_map);
        TearDown();
        SetUp();
        ASSERT_GT(every.bytes.size(), 60u) << c.what;
        EXPECT_EQ(bytes_and_moments(deferred), bytes_and_moments(every)) << c.what;
        EXPECT_EQ(deferred.song_ms, every.song_ms) << c.what;
        EXPECT_EQ(deferred.song_ticks, every.song_ticks) << c.what;
        EXPECT_GE(every.interrupts, 1990u) << c.what;
        EXPECT_LE(deferred.interrupts, c.most_interrupts) << c.what;
    }
}

TEST_F(NextDue, AStoppedClockSleepsUntilACallOrAnImmediateRingNeedsIt) {
    platform::test_clock::honour_deferrals(true);
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    use_timer(1);
    platform::test_clock::advance_ms(5); // the first interrupt, which learns nothing is due
    EXPECT_FALSE(platform::test_clock::step()) << "an interrupt while nothing can be due";
    platform::test_clock::advance_ms(10000);
    // A program with an immediate ring: looked at again and again, since its stores tell
    // nobody; what it stores leaves at the next look.
    const int16_t imm = open_client(6, CF_IMMEDIATE, 256);
    const uint32_t looks = run_until(platform::now_ns() + 1000 * ms_ns);
    EXPECT_GE(looks, 10u);
    EXPECT_LE(looks, 100u);
    clear_sent();
    out_ring(imm).put({0x91, 1, 62, 90});
    const uint64_t stored = platform::now_ns();
    for (int i = 0; i < 100 && sent_records().size() < 3; ++i) platform::test_clock::step();
    const std::vector<FakeSent> s = sent_records();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(hex({s[0].byte, s[1].byte, s[2].byte}), "91 3E 5A");
    EXPECT_LE(s[0].moment - stored, 25 * ms_ns);
    // Closed again: asleep until told.
    manager_->CLOSEMIDI(imm);
    platform::test_clock::advance_ms(100);
    EXPECT_FALSE(platform::test_clock::step());
}

TEST_F(NextDue, AStartAfterALongSleepWaitsItsWholeDelayAndKeepsTime) {
    platform::test_clock::honour_deferrals(true);
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    use_timer(1);
    platform::test_clock::advance_ms(60000); // a minute asleep
    const uint64_t asked = platform::now_ns();
    ASSERT_EQ(start_clock(), 1);
    EXPECT_GE(platform::now_ns() - asked, 1000 * ms_ns) << "the start delay was skipped";
    const uint64_t started = platform::now_ns();
    run_until(started + 2000 * ms_ns);
    const uint64_t ms = (platform::now_ns() - started + ms_ns / 2) / ms_ns;
    const uint32_t song_ms = uint32_t(manager_->INFOMIDI(MS_MSECTIME));
    EXPECT_NEAR(double(song_ms), double(ms), 1.0);
    EXPECT_EQ(uint32_t(manager_->INFOMIDI(MS_TICKTIME)), song_ms * 960 / 1000);
}

// A timed record's bytes stand for the moment song time reached its due time, between two
// interrupts, not for the interrupt that served it: at 120 BPM and 480 ticks per beat, tick d
// falls d x 60 s / 57600 after tick 0, rounded up to the nanosecond.
TEST_F(NextDue, TimedRecordsStandForTheirExactDueMoment) {
    for (bool deferring : {false, true}) {
        const Played p = play(deferring, CF_TICKTIME, false, false, false, true);
        std::map<uint32_t, uint64_t> on; // due tick -> moment of its note-on's status byte
        for (size_t i = 0; i + 1 < p.bytes.size(); ++i)
            if (p.bytes[i].byte == 0x90)
                for (uint32_t due : {0u, 1u, 7u, 14u, 15u, 100u, 480u, 487u, 960u})
                    if (p.bytes[i + 1].byte == key_of(due)) on.emplace(due, p.bytes[i].moment);
        ASSERT_EQ(on.size(), 9u) << deferring;
        for (auto [due, moment] : on) {
            const uint64_t exact = (uint64_t(due) * 60000000000u + 57599) / 57600;
            EXPECT_EQ(moment - on[0], exact) << "tick " << due << (deferring ? ", deferred" : "");
        }
        TearDown();
        SetUp();
    }
}

// An input between wake-ups is stamped with the song time of its moment, as with an interrupt
// every period, and its thru echo wakes a timer asleep until told.
TEST_F(NextDue, InputIsStampedWithTheTimeOfItsMomentAndItsThruWakesTheTimer) {
    uint32_t stamps[2] = {};
    for (bool deferring : {false, true}) {
        platform::test_clock::honour_deferrals(deferring);
        settings_with_fake();
        const int16_t h = open_client(5, CF_TICKTIME);
        use_timer(1);
        put_timed(out_ring(h), 5000, {0x90, 60, 100}); // far off: the timer sleeps long
        ASSERT_EQ(start_clock(), 1);
        const uint64_t started = platform::now_ns();
        platform::test_clock::advance_ns(started + 357 * ms_ns + 400000 - platform::now_ns());
        fake_->callback(0x90, 0);
        fake_->callback(64, 0);
        fake_->callback(90, 0);
        Ring& in = *rings_[size_t(h - MIDIPLX_HANDLE_BASE) * 2];
        const std::vector<uint8_t> record = in.contents();
        ASSERT_EQ(record.size(), 8u) << deferring;
        stamps[deferring] =
            uint32_t(record[2] | record[3] << 8 | record[4] << 16 | record[5] << 24);
        TearDown();
        SetUp();
    }
    EXPECT_EQ(stamps[1], stamps[0]);
    EXPECT_GT(stamps[0], 300u);

    platform::test_clock::honour_deferrals(true);
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    use_timer(1);
    ASSERT_EQ(manager_->SETMIDIINTHRU(0, 0), 0); // input 0 echoed to output 0
    platform::test_clock::advance_ms(50);
    ASSERT_FALSE(platform::test_clock::step()) << "asleep until told";
    clear_sent();
    fake_->callback(0x91, 0);
    fake_->callback(62, 0);
    fake_->callback(70, 0);
    ASSERT_TRUE(platform::test_clock::step()) << "the echo woke nothing";
    const std::vector<FakeSent> s = sent_records();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(hex({s[0].byte, s[1].byte, s[2].byte}), "91 3E 46");
}

// A device that time-stamps what it receives hands it over standing for the moment it came:
// delivered 20 ms later, it is stamped where the song stood then; without a moment, where it
// stands now.
TEST_F(NextDue, InputStandingForAnEarlierMomentIsStampedThere) {
    platform::test_clock::honour_deferrals(true);
    settings_with_fake();
    const int16_t h = open_client(5, CF_TICKTIME);
    use_timer(1);
    put_timed(out_ring(h), 50000, {0x90, 60, 100});
    ASSERT_EQ(start_clock(), 1);
    platform::test_clock::advance_ms(400);
    const uint64_t came = platform::now_ns();
    const auto note = [&](uint8_t key) {
        fake_->callback(0x90, 0);
        fake_->callback(key, 0);
        fake_->callback(90, 0);
    };
    note(61);
    platform::test_clock::advance_ms(20);
    {
        platform::MomentScope at(came);
        note(62);
    }
    note(63);
    Ring& in = *rings_[size_t(h - MIDIPLX_HANDLE_BASE) * 2];
    const std::vector<uint8_t> r = in.contents();
    ASSERT_EQ(r.size(), 24u);
    const auto stamp = [&](size_t at) {
        return uint32_t(r[at + 2] | r[at + 3] << 8 | r[at + 4] << 16 | r[at + 5] << 24);
    };
    EXPECT_EQ(r[6], 61);
    EXPECT_EQ(r[14], 62);
    EXPECT_GT(stamp(0), 0u);
    EXPECT_EQ(stamp(8), stamp(0));
    EXPECT_GT(stamp(16), stamp(0));
}

} // namespace
} // namespace midiplx::test

// The song settings a program starts from are the manager's: its tempo, meter, lead-in and
// metronome as another program left them. `virella --play` takes them as the window does, so
// that a Standard MIDI File without a tempo plays at the manager's tempo.
#include "support.h"

#include "engine/play.h"
#include "testing/pit_grid.h"

#include <map>
#include <sstream>

namespace virella::test {
namespace {

// The in-process link, with manager settings a test forces into INFOMIDI's answers.
class ForcedInfoLink : public TestLink {
  public:
    int32_t INFOMIDI(int16_t selector) override {
        auto it = forced.find(selector);
        return it != forced.end() ? it->second : TestLink::INFOMIDI(selector);
    }
    std::map<int16_t, int32_t> forced;
};

class StartDefaults : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine_.reset();
        auto link = std::make_unique<ForcedInfoLink>();
        forced_ = &link->forced;
        link_ = std::move(link);
    }
    // Another client has started the manager and set its tempo and meter.
    void manager_set_by_another(uint16_t tempo) {
        ring_->size = 256;
        other_ = link_->manager().OPENMIDI(9, 100, CF_IMMEDIATE, nullptr, ring_);
        ASSERT_GE(other_, 32);
        link_->SETFLAGSMIDI(MS_BPM, tempo);
        link_->SETFLAGSMIDI(MS_BEATSPERBAR, 3);
        link_->SETFLAGSMIDI(MS_METRODEVICE, 2);
    }
    void TearDown() override {
        if (other_) link_->manager().CLOSEMIDI(other_);
        EngineTest::TearDown();
    }
    // The first byte's time of each message that starts with status on the wire.
    std::vector<uint64_t> times_of(uint8_t status) const {
        std::vector<uint64_t> out;
        for (const platform::CapturedByte& b : capture_.bytes())
            if (b.byte == status) out.push_back(b.time_ns);
        return out;
    }

    std::unique_ptr<uint64_t[]> ring_words_ = std::make_unique<uint64_t[]>(64);
    RINGBUF* ring_ = reinterpret_cast<RINGBUF*>(ring_words_.get());
    int16_t other_ = 0;
    std::map<int16_t, int32_t>* forced_ = nullptr;
};

TEST_F(StartDefaults, ManagerValuesAreReadAndKeptToWhatASongHolds) {
    struct Case {
        int32_t tempo, beats, ticks, leadin, accent, sound;
        ManagerDefaults expected;
    };
    // Values a song cannot hold keep the built-in ones.
    const Case cases[] = {
        {96, 3, 240, 2, 0, 2, {96, 3, 240, 2, 0, 2}},
        {300, 32, 60, 0, 1, 1, {300, 32, 60, 0, 1, 1}},
        {1, 1, 1920, 8, 1, 1, {1, 1, 1920, 8, 1, 1}},
        {0, 0, 7, 4, 1, 3, {120, 4, 480, 4, 1, 1}},
        {301, 33, 3840, 4, 1, 0, {120, 4, 480, 4, 1, 1}},
        {120, 4, 720, 4, 1, 1, {120, 4, 480, 4, 1, 1}}, // 1920 / 720 is no beat unit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tempo);
        *forced_ = {{MS_BPM, c.tempo},          {MS_BEATSPERBAR, c.beats},
                    {MS_TICKSPERBEAT, c.ticks}, {MS_COUNTINBEATS, c.leadin},
                    {MS_ACCENT, c.accent},      {MS_METRODEVICE, c.sound}};
        const ManagerDefaults d = read_manager_defaults(*link_);
        EXPECT_EQ(d.tempo, c.expected.tempo);
        EXPECT_EQ(d.beats_per_bar, c.expected.beats_per_bar);
        EXPECT_EQ(d.ticks_per_beat, c.expected.ticks_per_beat);
        EXPECT_EQ(d.leadin_beats, c.expected.leadin_beats);
        EXPECT_EQ(d.accent, c.expected.accent);
        EXPECT_EQ(d.metro_sound, c.expected.metro_sound);
    }
}

TEST_F(StartDefaults, PlayOfAFileWithoutTempoKeepsTheManagersTempo) {
    manager_set_by_another(90);
    const std::string file = dir_ + "/no_tempo.mid";
    write_file(file, smf_bytes(480, {{{480, {0x90, 64, 100}},
                                      {490, {0x80, 64, 0}},
                                      {960, {0x90, 67, 100}},
                                      {970, {0x80, 67, 0}}}}));
    std::ostringstream err;
    PlayOptions options;
    options.file = file;
    options.show_position = false;
    capture_.clear();
    ASSERT_EQ(play_song(options, *link_, err), play_done) << err.str();
    EXPECT_EQ(link_->INFOMIDI(MS_BPM), 90) << "the player set its own tempo";
    EXPECT_EQ(link_->INFOMIDI(MS_BEATSPERBAR), 3);
    // The manager's clock moves 6 ms an interrupt; at 90 BPM interrupt k is at song tick
    // trunc(6k x 480 x 90 / 60000). Ticks 480 and 960 are reached 111 interrupts apart (at 120
    // BPM they would be 83).
    auto interrupt_at = [](uint32_t tick) {
        uint64_t k = 1;
        while (k * 6 * 480 * 90 / 60000 < tick) ++k;
        return k;
    };
    const std::vector<uint64_t> on = times_of(0x90);
    ASSERT_EQ(on.size(), 2u);
    const uint64_t apart = (interrupt_at(960) - interrupt_at(480)) * 6000000;
    ASSERT_EQ(apart, 111u * 6000000);
    const uint64_t got = on[1] - on[0];
    EXPECT_LE(got > apart ? got - apart : apart - got, 2 * pit_input_clock_ns)
        << got << " ns apart against " << apart;
}

} // namespace
} // namespace virella::test

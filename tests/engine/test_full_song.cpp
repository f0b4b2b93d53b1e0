// A song of 64 tracks at the 128000-event limit played to its end under the test clock: every
// event leaves the interface once, in the merged order, and the run ends by itself.
#include "support.h"

#include <platform/clock.h>
#include <platform/portbus.h>

#include <filesystem>

namespace virella::test {
namespace {

constexpr uint32_t kEvents = kMaxEvents - 1; // DATA_END is the last of the 128000
constexpr uint32_t kSpacing = 8;

// Event i of track t: notes on and off in turn, all tracks at the same ticks, and a controller
// last so that no note is left sounding.
uint8_t status_of(int t, uint32_t i) {
    const uint8_t kind = i == kEvents - 1 ? 0xB0 : i % 2 ? 0x80 : 0x90;
    return uint8_t(kind | (t & 15));
}
uint8_t key_of(int t) {
    return uint8_t(20 + t);
}
uint8_t velocity_of(uint32_t i) {
    return i % 2 ? 0 : uint8_t(1 + (i / 2) % 100);
}

// Checks the wire's bytes against the expected order as they arrive, keeping nothing else.
class OrderCheck : public platform::MidiWire {
  public:
    void byte_out(uint8_t, uint8_t byte, uint64_t) override {
        if (failed || started == false) return;
        uint8_t want;
        if (event < uint64_t(kEvents) * kTracks) {
            const int t = int(event % kTracks);
            const uint32_t i = uint32_t(event / kTracks);
            const uint8_t bytes[3] = {status_of(t, i), key_of(t), velocity_of(i)};
            want = bytes[offset];
        } else {
            const uint8_t click_off[3] = {0x99, 37, 0};
            want = offset < 3 && event == uint64_t(kEvents) * kTracks ? click_off[offset] : 0xFF;
        }
        if (byte != want) {
            failed = true;
            return;
        }
        if (++offset == 3) offset = 0, ++event;
    }
    bool started = false, failed = false;
    uint64_t event = 0; // messages matched so far
    int offset = 0;
};

TEST(FullSong, SixtyFourFullTracksPlayToTheirEnd) {
    char pattern[] = "/tmp/engine_full_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    setenv("VIRELLA_HOME", dir.c_str(), 1);
    const std::string settings = "[MIDIPlx.Ports]\npxmpu.so=2, 330, 0\n";
    write_file(dir + "/MPlxDemo.INI", std::vector<uint8_t>(settings.begin(), settings.end()));
    platform::test_clock::enable();
    platform::reset_machine();
    OrderCheck wire;
    {
        platform::Mpu401Model model(platform::Mpu401Config::plain(0x330, 9), &wire);
        InProcessLink link;
        Song song;
        for (int t = 0; t < kTracks; ++t) {
            std::vector<Event> events(kEvents + 1);
            for (uint32_t i = 0; i < kEvents; ++i)
                events[i] = Event{status_of(t, i), i * kSpacing, key_of(t), velocity_of(i), 0};
            events[kEvents] = Event{DATA_END, kEvents * kSpacing, 0, 0, 0};
            ASSERT_EQ(replace_track_events(song, t, std::move(events)), Msg::none);
        }
        song.songinfo.zero_controllers = song.songinfo.send_volume = song.songinfo.send_pan = 0;
        song.songinfo.tempo = 300; // fewer interrupts for the same events
        RecordingView view;
        Engine engine(song, link, view);
        ASSERT_EQ(engine.open_manager(), EngineMsg::none);
        engine.send_song_settings();
        engine.hand_over_tempo_map();
        engine.set_ready(true);
        engine.set_position(0);
        wire.started = true;
        ASSERT_TRUE(engine.start_playback());
        bool stopped = false;
        while (!stopped && !wire.failed) {
            ManagerNotice n;
            if (link.next_notice(n, 1000) != 1) break;
            engine.handle_notice(n);
            for (ShownButton b : view.buttons) stopped = stopped || b == button_stop;
        }
        EXPECT_TRUE(stopped);
        EXPECT_FALSE(wire.failed) << "wrong byte at message " << wire.event << " byte "
                                  << wire.offset;
        EXPECT_EQ(wire.event, uint64_t(kEvents) * kTracks + 1) << "every event and the click off";
        EXPECT_TRUE(engine.end_marker_stored());
    }
    platform::reset_machine();
    platform::test_clock::disable();
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace virella::test

// Recording end to end: jack_midiseq, a JACK client we did not write, plays a looping phrase
// into the manager service's JACK input while the window's transport records; the kept track
// holds the phrase at its ticks, and playing it back reaches jack_midi_dump in the same order.
#include "testing/child_process.h"
#include "testing/jack_peer.h"
#include "testing/live_frame.h"
#include "testing/private_home.h"
#include "transport/transport_bar.h"

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Bytes = virella::test::MidiBytes;

std::vector<int> note_on_keys(const std::vector<Bytes>& got, size_t from) {
    std::vector<int> keys;
    for (size_t i = from; i < got.size(); ++i)
        if (got[i].size() == 3 && (got[i][0] & 0xF0) == 0x90 && got[i][2] > 0)
            keys.push_back(got[i][1]);
    return keys;
}

// The phrase loops every 48000 frames (one second, 960 ticks at 120 BPM and 480 per quarter):
// keys 60, 64 and 67 at 0, 12000 and 24000 frames (0, 240 and 480 ticks), each 6000 frames long.
constexpr int kPhraseTicks[] = {0, 240, 480};
constexpr int kPhraseKeys[] = {60, 64, 67};
constexpr int kLoopTicks = 960;
// A message is stamped where the song stood when it arrived. The dummy JACK server's cycles run
// on a sleeping thread, so a cycle can come late, by more than a period on a loaded machine: here
// each note must keep its place in the phrase (a quarter of the 240 ticks between its notes),
// while the exact stamping is checked under the manager's test clock.
constexpr int kTolerance = 60;

TEST(WindowRecordThroughJack, APhrasePlayedIntoTheInputIsKeptAtItsTicksAndPlaysBackInOrder) {
    fs::path base = fs::temp_directory_path() / ("virella-record-jack-" + std::to_string(getpid()));
    ASSERT_TRUE(virella::test::make_private_home(base));
    virella::test::write_jack_only_settings(base / "home");

    virella::test::JackPeer jack;
    std::string error;
    ASSERT_TRUE(jack.start("virella-record-" + std::to_string(getpid()), base.string(), error))
        << error;
    // The phrase's player must be there before the service lists its inputs.
    virella::test::ChildProcess seq;
    ASSERT_TRUE(seq.start({"jack_midiseq", "phrase", "48000", "0", "60", "6000", "12000", "64",
                           "6000", "24000", "67", "6000"},
                          (base / "seq.log").string()));
    ASSERT_TRUE(
        QTest::qWaitFor([] { return virella::test::jack_port_exists("phrase:out"); }, 5000));

    {
        virella::test::LiveFrame live(base / "home");
        virella::Frame& frame = live.frame;
        virella::test::AnsweringPresenter& presenter = live.presenter;
        ASSERT_TRUE(frame.start({})) << presenter.first_shown();
        const virella::Song& song = frame.document().song();
        ASSERT_EQ(song.current_track, 0);

        ASSERT_TRUE(frame.command(151)); // F3: record
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame.engine().clock_running(); }, 5000));
        ASSERT_TRUE(song.recording);
        ASSERT_TRUE(QTest::qWaitFor([&] { return song.song_position >= 4 * kLoopTicks; }, 15000));
        ASSERT_TRUE(frame.command(152)); // F4: stop
        ASSERT_TRUE(QTest::qWaitFor([&] { return !song.recording; }, 5000));
        seq.stop(); // nothing more comes in while the take plays back

        // The note-ons of the kept track, keyed to the phrase by their key.
        const std::vector<virella::Event>& ev = song.patinfo[0].events;
        std::vector<std::pair<uint32_t, int>> ons;
        for (const virella::Event& e : ev)
            if (virella::is_note_on(e)) ons.push_back({e.time, e.data1});
        ASSERT_GE(ons.size(), 9u) << "too few notes were recorded";
        // The service hands over input that came while the pre-playback setup was being sent
        // only once the clock runs, stamped with the start tick: those notes were played
        // before the take and are not timed here.
        std::vector<std::pair<uint32_t, int>> timed;
        for (auto n : ons)
            if (n.first > 0) timed.push_back(n);
        ASSERT_GE(timed.size(), 9u);
        auto index = [](int key) {
            for (int i = 0; i < 3; ++i)
                if (kPhraseKeys[i] == key) return i;
            return -1;
        };
        // The loop's start is where the phrase stood when the take began: every note lies at
        // its place in the phrase within the tolerance, counted from the loop start that fits
        // the notes best (the median of their offsets, so that one note a busy machine delayed
        // does not move the others), and the keys follow the phrase's order.
        std::string listed;
        for (auto [t, key] : timed) listed += std::to_string(key) + "@" + std::to_string(t) + " ";
        SCOPED_TRACE(listed);
        const int first = index(timed[0].second);
        ASSERT_GE(first, 0);
        const int64_t origin = int64_t(timed[0].first) - kPhraseTicks[first];
        std::vector<int64_t> offsets; // signed, within half a loop
        for (size_t i = 0; i < timed.size(); ++i) {
            const int k = index(timed[i].second);
            ASSERT_GE(k, 0) << "key " << timed[i].second;
            EXPECT_EQ(k, (first + int(i)) % 3) << i;
            const int64_t phase =
                ((int64_t(timed[i].first) - origin) % kLoopTicks + kLoopTicks) % kLoopTicks;
            int64_t off = phase - kPhraseTicks[k];
            if (off > kLoopTicks / 2) off -= kLoopTicks;
            if (off < -kLoopTicks / 2) off += kLoopTicks;
            offsets.push_back(off);
        }
        std::vector<int64_t> sorted = offsets;
        std::sort(sorted.begin(), sorted.end());
        const int64_t centre = sorted[sorted.size() / 2];
        for (size_t i = 0; i < offsets.size(); ++i)
            EXPECT_LE(std::abs(offsets[i] - centre), kTolerance) << i;

        // Played back, the monitor hears the recorded keys in the recorded order.
        const size_t mark = jack.messages().size();
        ASSERT_TRUE(frame.command(153)); // rewind
        ASSERT_TRUE(QTest::qWaitFor([&] { return song.song_position == 0; }, 5000));
        ASSERT_TRUE(frame.command(150)); // F2: play
        std::vector<int> heard;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                heard = note_on_keys(jack.messages(), mark);
                return heard.size() >= 6;
            },
            15000))
            << "the monitor heard " << heard.size() << " notes";
        ASSERT_TRUE(frame.command(152));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.engine().clock_running(); }, 5000));
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(heard[i], ons[i].second) << i;
        frame.document().mark_saved(frame.document().file_name());
        frame.close();
    }
    jack.stop();
    if (!HasFailure()) fs::remove_all(base);
}

} // namespace

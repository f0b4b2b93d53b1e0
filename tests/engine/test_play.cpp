// The headless player on the in-process manager: bad files, a manager that cannot be opened,
// a bad port, a song played to its end with its position shown, a file's tempo map kept to
// the timer interrupt, and Ctrl+C.
#include "support.h"

#include "engine/play.h"
#include "files/smf.h"
#include "testing/pit_grid.h"
#include "testing/tempo_song.h"

#include <platform/pit.h>

#include <csignal>
#include <map>
#include <sstream>

namespace virella::test {
namespace {

class Play : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine_.reset(); // play_song makes its own engine on the link
        file_ = dir_ + "/song.mid";
        // Tempo 120; three notes held for two bars, a controller and a short note.
        write_file(file_, smf_bytes(480, {{{0, {0xFF, 0x51, 0x07, 0xA1, 0x20}}},
                                          {{0, {0x90, 60, 100}},
                                           {0, {0x90, 64, 100}},
                                           {0, {0x90, 67, 100}},
                                           {480, {0xB0, 7, 90}},
                                           {960, {0x91, 72, 80}},
                                           {1200, {0x81, 72, 0}},
                                           {3840, {0x80, 60, 0}},
                                           {3840, {0x80, 64, 0}},
                                           {3840, {0x80, 67, 0}}}}));
    }
    int play(const std::string& file) {
        PlayOptions options;
        options.file = file;
        return play(options);
    }
    int play(PlayOptions options) {
        if (options.file.empty()) options.file = file_;
        return play_song(options, *link_, err_);
    }
    std::string file_;
    std::ostringstream err_;
};

TEST_F(Play, FilesThatCannotBeReadGiveTheirMessageAndCode) {
    const std::string missing = dir_ + "/missing.mid";
    Song probe;
    const FileResult r = import_smf_file(probe, missing, ImportOptions{});
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(play(missing), play_bad_file);
    EXPECT_NE(err_.str().find("virella: " + r.notices.at(0).text), std::string::npos) << err_.str();

    err_.str("");
    write_file(dir_ + "/bad.sng", {1, 2, 3, 4, 5});
    EXPECT_EQ(play(dir_ + "/bad.sng"), play_bad_file);
    EXPECT_NE(err_.str().find("virella: "), std::string::npos) << err_.str();
    EXPECT_EQ(link_->INFOMIDI(MS_CLIENTCOUNT), 0) << "no manager was opened for a bad file";
}

TEST_F(Play, ManagerThatCannotBeOpenedGivesItsMessage) {
    std::vector<std::unique_ptr<uint64_t[]>> rings;
    for (int i = 0; i < 16; ++i) {
        rings.push_back(std::make_unique<uint64_t[]>(64));
        auto* ring = reinterpret_cast<RINGBUF*>(rings.back().get());
        ring->size = 256;
        ASSERT_GE(link_->manager().OPENMIDI(9, uint16_t(100 + i), CF_IMMEDIATE, nullptr, ring), 32);
    }
    EXPECT_EQ(play(PlayOptions{}), play_no_manager);
    EXPECT_EQ(err_.str(), "virella: Can't setup your MIDI port.\n");
}

TEST_F(Play, PortThatDoesNotExistIsRefused) {
    PlayOptions options;
    options.port = 1; // the model has one port, 0
    EXPECT_EQ(play(options), play_bad_port);
    EXPECT_EQ(err_.str(), "virella: --port 1: Out of Range.\n");
}

TEST_F(Play, SongPlaysToItsEndShowingThePosition) {
    PlayOptions options;
    options.port = 0;
    EXPECT_EQ(play(options), play_done) << err_.str();
    const std::vector<std::string> all = split_messages(capture_.data());
    const std::vector<std::string> song(all.end() - 10, all.end());
    EXPECT_EQ(song, (std::vector<std::string>{"90 3C 64", "90 40 64", "90 43 64", "B0 07 5A",
                                              "91 48 50", "81 48 00", "80 3C 00", "80 40 00",
                                              "80 43 00", "99 25 00"}));
    std::istringstream lines(err_.str());
    std::string line, first, last;
    while (std::getline(lines, line)) {
        if (first.empty()) first = line;
        last = line;
    }
    EXPECT_EQ(first.substr(0, 8), "  1:01:0");
    EXPECT_EQ(last.substr(0, 6), "  2:04") << "the last notice falls in the last beat";
    EXPECT_EQ(last.size(), std::string("  1:01:000  00:00:00:00").size());
}

TEST_F(Play, FileLeavesAtTheInterruptsOfItsTempoMap) {
    write_file(file_, tempo_song_file());
    PlayOptions options;
    options.show_position = false;
    const uint64_t period = 6000000; // the manager's 6 ms timer
    EXPECT_EQ(play(options), play_done) << err_.str();
    // The song's messages, the click off after them, with the time each began to leave.
    const std::vector<platform::CapturedByte> bytes = capture_.bytes();
    std::vector<std::pair<std::string, uint64_t>> messages;
    std::vector<uint8_t> cur;
    uint64_t at = 0;
    for (const platform::CapturedByte& b : bytes) {
        const bool in_sysex = !cur.empty() && cur[0] == 0xF0 && cur.back() != 0xF7;
        if (b.byte >= 0x80 && !(in_sysex && b.byte == 0xF7) && !cur.empty()) {
            messages.push_back({hex(cur), at});
            cur.clear();
        }
        if (cur.empty()) at = b.time_ns;
        cur.push_back(b.byte);
    }
    if (!cur.empty()) messages.push_back({hex(cur), at});
    const std::vector<PlannedEvent>& plan = tempo_song_plan();
    ASSERT_GT(messages.size(), plan.size());
    const size_t first = messages.size() - plan.size() - 1;
    EXPECT_EQ(messages.back().first, "99 25 00");

    // The interrupt (1 is the clock's first, which sends tick 0) at which each event leaves.
    // The song is read at 480 ticks per beat; the manager's clock moves 6 ms an interrupt, so
    // at 120 BPM interrupt k is at tick trunc(5.76 k). The tempo of 80 at tick 1920 takes
    // over at interrupt 334 (2004 ms, tick 1923), from then on 0.64 ticks a ms from there.
    const uint64_t interrupt[] = {1, 1, 42, 84, 87, 125, 167, 209, 334, 396, 459, 485, 584};
    ASSERT_EQ(std::size(interrupt), plan.size());
    const uint64_t start = messages[first].second - period;
    for (size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(messages[first + i].first, hex(plan[i].bytes));
        EXPECT_TRUE(at_interrupt(messages[first + i].second - start, interrupt[i], period))
            << "event " << i << " " << hex(plan[i].bytes) << " at tick " << plan[i].tick;
    }
}

TEST_F(Play, InterruptStopsCleanlyWithEveryNoteEnded) {
    PlayOptions options;
    options.show_position = false;
    bool raised = false;
    options.progress = [&](uint32_t ticks) {
        if (ticks >= 1000 && !raised) raised = true, std::raise(SIGINT);
    };
    EXPECT_EQ(play(options), play_interrupted);
    EXPECT_TRUE(raised);
    // Every key that was struck has been released after its last note-on.
    std::map<std::pair<int, int>, int> sounding;
    for (const std::string& m : split_messages(capture_.data())) {
        unsigned s = 0, k = 0, v = 0;
        if (std::sscanf(m.c_str(), "%X %X %X", &s, &k, &v) != 3) continue;
        const int ch = int(s & 15);
        if ((s & 0xF0) == 0x90 && v > 0)
            sounding[{ch, int(k)}] = 1;
        else if ((s & 0xF0) == 0x80 || (s & 0xF0) == 0x90)
            sounding[{ch, int(k)}] = 0;
    }
    for (const auto& [key, on] : sounding)
        EXPECT_EQ(on, 0) << "channel " << key.first << " key " << key.second << " still sounds";
    EXPECT_EQ(link_->INFOMIDI(MS_RUNNING), 0);
}

} // namespace
} // namespace virella::test

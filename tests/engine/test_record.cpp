// Recording under the manager's test clock: input fed to the manager's input path at known
// ticks, the take finished on the clock-stopped notice and kept in the song.
#include "engine/record.h"
#include "support.h"

#include "ring_io.h"

namespace virella::test {
namespace {

// Feeds MIDI bytes into the manager at known ticks while a Recorder is running, then compares the
// events left in the song, written out as text. A typical test prepares the song, calls start(),
// alternates run_to() with feed(), and ends with stop(), which handles notices until the stop
// button is shown. This view closes the take: finish_recording() runs the function SetUp() binds
// to the recorder's finish(), so results can be checked once stop() returns. The fixture is also
// the recorder's host and collects its questions, messages and snapshots. The last two tests call
// the take functions directly on arrays.
class TakeView : public RecordingView {
  public:
    void finish_recording() override { finish(); }
    // Holds an empty lambda rather than an empty std::function, because calling the latter throws
    // std::bad_function_call.
    std::function<void()> finish = [] {};
};

class Record : public EngineTest, public RecordHost {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine_ = std::make_unique<Engine>(song_, *link_, take_view_);
        engine_->set_recorder(&rec_);
        // The lambda captures the fixture and reads engine_ when it runs, so a test that replaces
        // the engine need not bind this again.
        take_view_.finish = [this] { rec_.finish(engine_->manager_open(), false); };
        open();
        // Recorder::start() refuses a song with more than one selected track, so the tests begin
        // with exactly one.
        select_only(0);
    }

    bool ask_save_recording() override {
        // Counted before answering, so a test can tell "no question was asked" from "the answer
        // was No".
        ++asked_;
        return answer_;
    }
    void show_message(RecordMsg m) override { messages_.push_back(m); }
    // Labels pile up over the calls while the track list is overwritten, so snapshot_tracks_
    // describes the latest snapshot.
    void snapshot(const char* label, const std::vector<int>& tracks) override {
        labels_.push_back(label);
        snapshot_tracks_ = tracks;
    }

    // The index is zero-based. The other selections are cleared first, and current_track moves
    // along with the selection.
    void select_only(int track) {
        for (TrkInfo& t : song_.trkinfo) t.selected = 0;
        song_.trkinfo[size_t(track)].selected = 1;
        song_.current_track = track;
    }

    uint32_t now_tick() { return uint32_t(link_->INFOMIDI(MS_TICKTIME)); }

    // Runs the manager, handling notices, until its tick reaches target.
    void run_to(uint32_t target) {
        // The 60000 ms limit turns a clock that stands still into a failed assertion below instead
        // of an endless loop. The loop ends at the first tick not below target, which may lie past
        // it, so tests use the tick feed() returns rather than the target.
        const uint32_t begin = link_->now_ms();
        while (now_tick() < target && link_->now_ms() - begin < 60000) {
            ManagerNotice n;
            if (link_->next_notice(n, 1) == 1) engine_->handle_notice(n);
        }
        ASSERT_GE(now_tick(), target);
    }

    // Bytes arriving at input port 0 now; returns the tick they are stamped with.
    uint32_t feed(std::initializer_list<uint8_t> bytes) {
        // Read before the bytes are stored and the notices are pumped, so the result is the tick
        // of arrival even if the clock moves on during pump().
        const uint32_t at = now_tick();
        for (uint8_t b : bytes) link_->manager().STOREINBYTES(b, 0);
        pump();
        return at;
    }

    // The stop key, then the notices until the take is finished.
    void stop() {
        engine_->stop();
        const uint32_t begin = link_->now_ms();
        // A stop button left over from an earlier take would end the wait at once, so the list is
        // emptied before the loop looks at it.
        take_view_.buttons.clear();
        while (link_->now_ms() - begin < 10000) {
            ManagerNotice n;
            if (link_->next_notice(n, 10) == 1) engine_->handle_notice(n);
            for (ShownButton b : take_view_.buttons)
                if (b == button_stop) return;
        }
        // ADD_FAILURE does not abort: after ten seconds without the stop button the test is marked
        // as failed, and its remaining checks still run.
        ADD_FAILURE() << "the clock did not stop";
    }

    void start() {
        ASSERT_EQ(rec_.start(*engine_), RecordMsg::none);
        ASSERT_TRUE(song_.recording);
        // Waits for the clock to leave tick 0, the stamp that input arriving before the clock runs
        // would get.
        run_to(1);
    }

    const std::vector<Event>& track(int t) { return song_.patinfo[size_t(t)].events; }

    TakeView take_view_;
    // The fixture passes itself as the host, which routes the recorder's questions, messages and
    // snapshots into the fields below.
    Recorder rec_{song_, *this};
    bool answer_ = true;
    int asked_ = 0;
    std::vector<RecordMsg> messages_;
    std::vector<std::string> labels_;
    std::vector<int> snapshot_tracks_;
};

// Writes the status in hex and the rest in decimal, separated by single blanks: a note-on for key
// 60 at tick 100 with velocity 90 becomes "90@100:60/90". An empty list gives an empty string.
std::string text(const std::vector<Event>& events) {
    std::string out;
    char buf[40];
    for (const Event& e : events) {
        std::snprintf(buf, sizeof buf, "%02X@%u:%u/%u ", e.status, unsigned(e.time), e.data1,
                      e.data2);
        out += buf;
    }
    // Drops the blank after the last event. The check is needed because pop_back() on an empty
    // string is undefined.
    if (!out.empty()) out.pop_back();
    return out;
}

// Must produce exactly the format of text() for one event, without the trailing blank, since tests
// join these pieces into the expected string.
std::string note(uint8_t status, uint32_t t, uint8_t key, uint8_t vel) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02X@%u:%u/%u", status, unsigned(t), key, vel);
    return buf;
}

TEST_F(Record, NothingPlayedAsksNoQuestionAndLeavesTheTrack) {
    song_.songinfo.overdub = 0;
    set_track(0, track_of({ev(0x90, 0, 60, 90), ev(0x90, 100, 60, 0)}, 1920));
    const std::string before = text(track(0));
    start();
    run_to(700);
    stop();
    EXPECT_EQ(asked_, 0);
    EXPECT_FALSE(song_.recording);
    // A finished take leaves no record track behind, and -1 stands for that even though nothing
    // was kept.
    EXPECT_EQ(rec_.record_track(), -1);
    EXPECT_EQ(text(track(0)), before);
    EXPECT_TRUE(labels_.empty());
}

TEST_F(Record, ATakeReplacesTheTrackAtTheTicksItArrivedAndPlays) {
    song_.songinfo.overdub = 0;
    set_track(0, track_of({ev(0x90, 0, 40, 90), ev(0x90, 100, 40, 0)}, 1920));
    // The track starts out muted so that the check for play_status 1 below proves that keeping a
    // take makes the track play again.
    song_.trkinfo[0].play_status = 2; // Mute
    start();
    run_to(120);
    const uint32_t on = feed({0x90, 60, 100});
    run_to(600);
    const uint32_t off = feed({0x80, 60, 64});
    run_to(800);
    stop();
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(labels_, (std::vector<std::string>{"Record"}));
    EXPECT_EQ(snapshot_tracks_, (std::vector<int>{0}));
    // The old note on key 40 is gone because overdub is off. The end marker sits on 1920, the
    // first bar line after the note-off fed shortly after 600.
    EXPECT_EQ(text(track(0)),
              note(0x90, on, 60, 100) + " " + note(0x80, off, 60, 64) + " FC@1920:0/0");
    EXPECT_EQ(song_.trkinfo[0].play_status, 1);
    EXPECT_TRUE(song_.changed);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(Record, NoLeavesTheTrackAsItWas) {
    song_.songinfo.overdub = 0;
    set_track(0, track_of({ev(0x90, 0, 40, 90), ev(0x90, 100, 40, 0)}, 1920));
    const std::string before = text(track(0));
    answer_ = false;
    start();
    run_to(50);
    feed({0x90, 60, 100});
    run_to(90);
    feed({0x90, 60, 0});
    stop();
    // The question must still have been asked; otherwise an unchanged track could also mean that
    // no input was recorded.
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(text(track(0)), before);
    EXPECT_FALSE(song_.recording);
}

TEST_F(Record, OverdubOntoAnEmptyTrackEndsOnTheBarLineAfterTheLastEvent) {
    song_.songinfo.overdub = 1;
    start();
    run_to(2100);
    const uint32_t on = feed({0x91, 62, 80});
    run_to(2300);
    const uint32_t off = feed({0x91, 62, 0});
    stop();
    EXPECT_EQ(text(track(0)),
              note(0x91, on, 62, 80) + " " + note(0x91, off, 62, 0) + " FC@3840:0/0");
}

TEST_F(Record, OverdubMergesTheTakeBeforeTrackEventsOfTheSameTime) {
    song_.songinfo.overdub = 1;
    set_track(0,
              track_of({ev(0xB0, 0, 7, 100), ev(0x90, 5000, 40, 90), ev(0x90, 5100, 40, 0)}, 5760));
    start();
    run_to(300);
    const uint32_t on = feed({0x90, 60, 100});
    run_to(400);
    const uint32_t off = feed({0x90, 60, 0});
    stop();
    // The take at about 300 to 400 slips between the track's events at 0 and 5000. The end stays
    // at the track's own 5760, as it is later than the take's bar line.
    EXPECT_EQ(text(track(0)), "B0@0:7/100 " + note(0x90, on, 60, 100) + " " +
                                  note(0x90, off, 60, 0) +
                                  " 90@5000:40/90 90@5100:40/0 FC@5760:0/0");
}

TEST_F(Record, TwoKeysHeldAtTheEndGetNoteOffsAtTheBarsLastTickAndMessage87) {
    song_.songinfo.overdub = 0;
    start();
    run_to(1950);
    const uint32_t a = feed({0x90, 60, 100});
    run_to(2000);
    const uint32_t b = feed({0x90, 64, 100});
    run_to(2100);
    stop();
    // Both keys went down after 1920, so the track ends at 3840 and the added note-offs, written
    // as note-ons with velocity 0, land one tick earlier at 3839.
    EXPECT_EQ(text(track(0)), note(0x90, a, 60, 100) + " " + note(0x90, b, 64, 100) +
                                  " 90@3839:60/0 90@3839:64/0 FC@3840:0/0");
    EXPECT_EQ(messages_, (std::vector<RecordMsg>{RecordMsg::notes_truncated}));
}

TEST_F(Record, HundredFiftyHeldKeysGetAHundredNoteOffsAndMessage86) {
    song_.songinfo.overdub = 0;
    start();
    run_to(10);
    // Key numbers stop at 127, so i from 0 to 127 uses status 0x90 and i from 128 to 149 uses 0x91
    // with keys 0 to 21. This gives 150 different held notes.
    for (int i = 0; i < 150; ++i) feed({uint8_t(0x90 | (i / 128)), uint8_t(i % 128), 100});
    run_to(200);
    stop();
    const std::vector<Event>& ev = track(0);
    // 150 note-ons, 100 added note-offs and the end marker make 251 events; the other 50 notes
    // stay without a note-off.
    ASSERT_EQ(ev.size(), 251u);
    int offs = 0;
    for (const Event& e : ev) offs += is_note_off(e) && e.time == 1919;
    EXPECT_EQ(offs, 100);
    EXPECT_EQ(messages_, (std::vector<RecordMsg>{RecordMsg::too_many_hanging}));
}

TEST_F(Record, PunchReplacesOnlyBetweenThePoints) {
    song_.songinfo.overdub = 1;
    song_.songinfo.punch_enable = 1;
    song_.songinfo.punch_in = 960;
    song_.songinfo.punch_out = 1920;
    // Key 50 starts before punch-in, so it stays together with its note-off at 1000, inside the
    // range. Key 52 starts inside the range at 1000 and is removed together with its note-off at
    // 3000, which lies past punch-out.
    set_track(0, track_of({ev(0x90, 0, 50, 90), ev(0x80, 1000, 50, 0), ev(0x90, 1000, 52, 90),
                           ev(0x90, 3000, 52, 0)},
                          3840));
    start();
    run_to(500);
    feed({0x90, 60, 100}); // before punch-in: dropped with its note-off
    run_to(700);
    feed({0x90, 60, 0});
    run_to(1500);
    const uint32_t in = feed({0x90, 62, 100});
    run_to(2500);
    const uint32_t out = feed({0x90, 62, 0}); // a note-off after punch-out stays
    run_to(2600);
    stop();
    EXPECT_EQ(text(track(0)), "90@0:50/90 80@1000:50/0 " + note(0x90, in, 62, 100) + " " +
                                  note(0x90, out, 62, 0) + " FC@3840:0/0");
}

TEST_F(Record, MultiTrackRecordSpreadsChannelsOneAndTenOverTwoTracks) {
    rec_.multi_track_record = true;
    select_only(4);
    start();
    run_to(100);
    // Channel nibble 9 is fed before nibble 0, yet it ends up on the second track: the order of
    // the channels decides, not the order of arrival.
    const uint32_t d = feed({0x99, 36, 120});
    const uint32_t c = feed({0x90, 60, 90});
    run_to(300);
    const uint32_t d_off = feed({0x89, 36, 0});
    const uint32_t c_off = feed({0x80, 60, 0});
    stop();
    EXPECT_EQ(text(track(4)),
              note(0x90, c, 60, 90) + " " + note(0x80, c_off, 60, 0) + " FC@1920:0/0");
    EXPECT_EQ(text(track(5)),
              note(0x99, d, 36, 120) + " " + note(0x89, d_off, 36, 0) + " FC@1920:0/0");
    EXPECT_STREQ(song_.trkinfo[5].name, "Channel 10");
    // The undo snapshot holds both tracks the take wrote, though only track 5 was selected.
    EXPECT_EQ(snapshot_tracks_, (std::vector<int>{4, 5}));
    // The size of 1 is the end marker alone: the take used two channels and reached no third
    // track.
    EXPECT_TRUE(track(6).size() == 1);
}

TEST_F(Record, TheChannelFilterKeepsOutFilteredChannels) {
    // The index is the channel nibble, so entry 1 set to 0 shuts out status 0x91 while 0x92 still
    // passes.
    song_.songinfo.chan_filter[1] = 0;
    start();
    run_to(100);
    feed({0x91, 60, 90});
    const uint32_t on = feed({0x92, 61, 90});
    run_to(200);
    feed({0x91, 60, 0});
    const uint32_t off = feed({0x92, 61, 0});
    stop();
    EXPECT_EQ(text(track(0)),
              note(0x92, on, 61, 90) + " " + note(0x92, off, 61, 0) + " FC@1920:0/0");
}

TEST_F(Record, ExclusiveDataBecomesAChainOwnedByTheTrack) {
    start();
    run_to(100);
    const uint32_t at = feed({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    stop();
    ASSERT_EQ(track(0).size(), 2u);
    EXPECT_EQ(track(0)[0].status, SYSEX);
    EXPECT_EQ(track(0)[0].time, at);
    // The event carries a handle into song_.sysex; the chain holds the four bytes between F0 and
    // F7, without those two framing bytes.
    EXPECT_EQ(song_.sysex.bytes(sysex_handle(track(0)[0])),
              (std::vector<uint8_t>{0x7E, 0x7F, 0x09, 0x01}));
}

TEST_F(Record, TempoChangesAreKeptAfterYesAndAbsentAfterNo) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        answer_ = yes;
        song_.songinfo.record_tempo = 1;
        ASSERT_TRUE(song_.tempo_map_owned);
        const uint16_t entries = song_.conductor.count();
        start();
        ASSERT_TRUE(rec_.prepare_tempo());
        run_to(480);
        feed({0x90, 60, 90});
        // One reading serves as song position, tempo time and expected time, so the search below
        // can compare ticks exactly.
        const uint32_t at = now_tick();
        song_.song_position = at;
        rec_.record_tempo(at, 150);
        run_to(700);
        feed({0x90, 60, 0});
        stop();
        bool found = false;
        for (const ConductorEvent& c : song_.conductor.entries())
            found |= c.kind == kTempo && c.time == at && c.value == 150;
        EXPECT_EQ(found, yes);
        if (!yes) {
            // After No the entry count must match the one taken before start(), so the take left
            // no extra entry of another kind either.
            EXPECT_EQ(song_.conductor.count(), entries);
        }
        // The first pass leaves its tempo of 150 in the conductor, where the second could find it
        // and wrongly report it as kept. The song and engine also go back to the start, so that
        // run_to(480) has to wait again.
        song_.conductor.reset(120, 4, 4);
        relocate(song_, 0);
        engine_->rewind();
        pump();
    }
}

TEST_F(Record, MoreThanOneSelectedTrackStartsNoTake) {
    song_.trkinfo[3].selected = 1;
    EXPECT_EQ(rec_.start(*engine_), RecordMsg::one_track);
    EXPECT_EQ(messages_, (std::vector<RecordMsg>{RecordMsg::one_track}));
    EXPECT_FALSE(song_.recording);
    EXPECT_FALSE(engine_->clock_running());
}

TEST_F(Record, InputBeforeTheTakeIsSkippedWithoutTouchingTheWriteIndex) {
    RINGBUF* in = engine_->sequencer_in();
    // The engine is not ready, so the notice leaves the input in the ring.
    engine_->set_ready(false);
    feed({0x90, 61, 90});
    engine_->set_ready(true);
    const uint16_t write = layouts::ring::load_write(in);
    // Proves that the early note really reached the ring; with an empty ring the index checks
    // below would show nothing.
    ASSERT_NE(write, 0);
    ASSERT_EQ(rec_.start(*engine_), RecordMsg::none);
    EXPECT_EQ(layouts::ring::load_write(in), write);
    // The take skips old input by moving the read index up to the write index, which belongs to
    // the side that fills the ring.
    EXPECT_EQ(layouts::ring::load_read(in), write);
    run_to(100);
    const uint32_t at = feed({0x90, 62, 90});
    stop();
    ASSERT_GE(track(0).size(), 2u);
    EXPECT_EQ(text({track(0)[0]}), note(0x90, at, 62, 90));
}

TEST_F(Record, InputWhileTheStartWaitsForItsSetupIsNotPartOfTheTake) {
    // The window's engine: the start waits for the setup to leave in poll(), not in a loop.
    engine_.reset();
    EngineConfig config;
    config.waits = false;
    // The old engine was destroyed first: assigning straight away would build the new one while
    // the old one still used the same link_.
    engine_ = std::make_unique<Engine>(song_, *link_, take_view_, config);
    // The recorder was registered with the engine that is now gone, so the new one must be told
    // about it again.
    engine_->set_recorder(&rec_);
    open();
    // The input notice handled while the start waits, or only after the clock has started.
    for (const bool drained_while_waiting : {true, false}) {
        SCOPED_TRACE(drained_while_waiting);
        relocate(song_, 0);
        ASSERT_EQ(rec_.start(*engine_), RecordMsg::none);
        ASSERT_TRUE(engine_->start_pending());
        // Played before the clock runs: it would be stamped at 0.
        for (const uint8_t b : {0x90, 50, 90}) link_->manager().STOREINBYTES(b, 0);
        if (drained_while_waiting) pump();
        const uint32_t begin = link_->now_ms();
        // poll() completes the pending start, so the loop keeps calling it. In the second pass
        // nothing is pumped here, which leaves the early note unhandled until the clock is
        // running.
        while (!engine_->clock_running() && link_->now_ms() - begin < 5000) {
            link_->idle();
            if (drained_while_waiting) pump();
            engine_->poll();
        }
        ASSERT_TRUE(engine_->clock_running());
        run_to(100);
        const uint32_t at = feed({0x90, 62, 90});
        stop();
        ASSERT_GE(track(0).size(), 2u);
        // The first event must be key 62; key 50, played during the wait, must not come before it.
        EXPECT_EQ(text({track(0)[0]}), note(0x90, at, 62, 90));
        engine_->rewind();
        pump();
    }
}

TEST_F(Record, ATakeBeyondItsMemoryKeepsWhatFitsAndNeverWritesPastABlock) {
    rec_.set_max_blocks(2);
    start();
    run_to(10);
    // The second data byte counts upwards, so finding 126 at index 126 shows that the earliest
    // events survive and later ones are dropped. The mask keeps the value a valid data byte.
    for (int i = 0; i < 200; ++i) feed({0xB0, 7, uint8_t(i & 0x7F)});
    stop();
    // 127 events and the end marker in two blocks of 64.
    EXPECT_EQ(track(0).size(), 128u);
    EXPECT_EQ(track(0)[126].data2, 126);
}

TEST_F(Record, OverdubPastAFullTrackKeepsWhatFitsWithMessage15) {
    song_.songinfo.overdub = 1;
    std::vector<Event> full;
    // These kMaxEvents - 11 events plus the end marker leave room for 10 more. The take brings 20,
    // so 10 must go, and since these lie at 5000 or later the loss falls on the end of the track.
    for (uint32_t i = 0; i < kMaxEvents - 11; ++i) full.push_back(ev(0xB0, 5000 + i / 64, 1, 1));
    full.push_back(ev(DATA_END, 7680));
    set_track(0, std::move(full));
    start();
    run_to(10);
    for (int i = 0; i < 20; ++i) feed({0xB0, 7, uint8_t(i)});
    stop();
    EXPECT_EQ(track(0).size(), size_t(kMaxEvents));
    EXPECT_EQ(track(0).back().status, DATA_END);
    EXPECT_EQ(messages_, (std::vector<RecordMsg>{RecordMsg::too_many_events}));
    // The take came first in time: all 20 of it is there.
    EXPECT_EQ(track(0)[19].data2, 19);
}

// ---- The keep steps on their own arrays

TEST(TakeRepair, AnEventOutOfOrderIsSortedNotCutAway) {
    Song song;
    std::vector<Event> take{ev(0x90, 100, 60, 90), ev(0x90, 900, 60, 0), ev(0x90, 50, 62, 90),
                            ev(0x90, 1000, 62, 0), ev(DATA_END, 1100)};
    // Works on the vector in place. Sorting moves the key 62 note-on from third place to the
    // front, which pairs both notes, so nothing is added. The end moves from 1100 to 1919, the
    // last tick of its bar.
    const take::Repair r = take::repair_hanging_notes(take, song);
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(text(take), "90@50:62/90 90@100:60/90 90@900:60/0 90@1000:62/0 FC@1919:0/0");
}

TEST(TakePunch, TheBoundsAreInclusiveAndNotesGoWithTheirOffs) {
    struct Case {
        const char* what;
        std::vector<Event> track, take;
        std::string out;
    };
    // A note's start decides for its note-off too, while other events are judged by their own
    // time. In the third case the take's controller at 960 wins and its one at 2500 is dropped in
    // favour of the track's. The merged end is the later of the two: 2000 for ends at 0 and 2000,
    // 3840 for ends at 3840 and 1920.
    const Case cases[] = {
        {"take note at 500 dropped with its off, at 1920 kept",
         {ev(DATA_END, 0)},
         {ev(0x90, 500, 60, 9), ev(0x90, 600, 60, 0), ev(0x90, 1920, 61, 9), ev(0x90, 2000, 61, 0),
          ev(DATA_END, 2000)},
         "90@1920:61/9 90@2000:61/0 FC@2000:0/0"},
        {"track note from 1000 to 3000 gone, off at 1000 of a note at 0 stays",
         {ev(0x90, 0, 50, 9), ev(0x90, 1000, 50, 0), ev(0x90, 1000, 52, 9), ev(0x90, 3000, 52, 0),
          ev(DATA_END, 3840)},
         {ev(DATA_END, 1920)},
         "90@0:50/9 90@1000:50/0 FC@3840:0/0"},
        {"at the punch-in tick the take replaces the track, after punch-out the track stays",
         {ev(0xB0, 960, 7, 1), ev(0xB0, 2500, 7, 2), ev(DATA_END, 3840)},
         {ev(0xB0, 960, 7, 3), ev(0xB0, 2500, 7, 4), ev(DATA_END, 2500)},
         "B0@960:7/3 B0@2500:7/2 FC@3840:0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(take::punch_merge(c.track, c.take, 960, 1920)), c.out);
    }
}

} // namespace
} // namespace virella::test

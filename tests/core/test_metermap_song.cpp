// Tick and bar:beat:tick conversions, the per-track limits and the track helpers.
#include "model/conductor_ops.h"
#include "model/song.h"

#include <gtest/gtest.h>

using namespace virella;

namespace {

// Clearing the count first makes the entries given the whole map. Neither their order nor their
// values are checked, so the damaged maps below can be built with it too.
MeterMap map_of(std::initializer_list<MeterEntry> entries) {
    MeterMap m;
    m.count = 0;
    for (const MeterEntry& e : entries) m.entries[m.count++] = e;
    return m;
}

// One row serves both directions, so its position must be the one form the conversion gives: a
// beat within its bar and a tick within its beat.
struct Conversion {
    uint32_t ticks;
    Bbt bbt;
};

// Bars 1 to 4 last 1920 ticks each, so 3/4 starts at 7680. Two bars of 1440 then put 6/8 at 10560.
// Its bars are also 1440 ticks, but its beats are 240, which is why 10800 is beat 2 of bar 7. The
// last row lies 1000 such bars further on.
TEST(MeterMap, ConvertsBothWaysThroughMeterChanges) {
    const MeterMap m = map_of({{1, 4, 4}, {5, 3, 4}, {7, 6, 8}});
    const Conversion cases[] = {
        {0, {1, 1, 0}},
        {479, {1, 1, 479}},
        {1920, {2, 1, 0}},
        {7679, {4, 4, 479}},
        {7680, {5, 1, 0}},
        {8160, {5, 2, 0}},
        {9120, {6, 1, 0}},
        {10560, {7, 1, 0}},
        {10800, {7, 2, 0}},
        {12000, {8, 1, 0}},
        {1440000 + 10560, {1007, 1, 0}},
    };
    for (const Conversion& c : cases) {
        EXPECT_EQ(ticks_to_bbt(m, 480, c.ticks), c.bbt) << c.ticks;
        EXPECT_EQ(bbt_to_ticks(m, 480, c.bbt), c.ticks) << c.ticks;
    }
    EXPECT_EQ(bar_start(m, 480, 5), 7680u);
    // Bar 6 has no entry of its own and takes the 3/4 from bar 5. Bar 100 shows that the last
    // entry holds without end.
    EXPECT_EQ(meter_at_bar(m, 6).beats, 3);
    EXPECT_EQ(meter_at_bar(m, 100).unit, 8);
}

TEST(MeterMap, SingleMeterAndOtherResolutions) {
    // With a unit of 8 the beat is half the resolution: at 480 a bar is 3 x 240 = 720 ticks, so
    // tick 720 opens bar 2.
    const MeterMap m = map_of({{1, 3, 8}});
    EXPECT_EQ(ticks_to_bbt(m, 480, 720), (Bbt{2, 1, 0}));
    EXPECT_EQ(ticks_to_bbt(m, 96, 100), (Bbt{1, 3, 4})); // bar of 144, beat of 48
    EXPECT_EQ(bbt_to_ticks(m, 96, Bbt{3, 2, 4}), 2u * 144 + 48 + 4);
}

// The conversion's result is dropped on purpose: what counts is that it returns with beats and
// unit both 0. The validity checks then cover a first entry that is not at bar 1, a repeated bar
// and a unit of 3, each refused.
TEST(MeterMap, DamagedEntriesNeverDivideByZero) {
    const MeterMap m = map_of({{1, 0, 0}});
    (void)ticks_to_bbt(m, 480, 12345);
    EXPECT_FALSE(valid_meter_map(m.used()));
    EXPECT_FALSE(valid_meter_map(map_of({{2, 4, 4}}).used()));
    EXPECT_FALSE(valid_meter_map(map_of({{1, 4, 4}, {1, 3, 4}}).used()));
    EXPECT_FALSE(valid_meter_map(map_of({{1, 4, 3}}).used()));
    EXPECT_TRUE(valid_meter_map(map_of({{1, 4, 4}, {9, 7, 16}}).used()));
}

// An empty track still holds its DATA_END, so its event count is 1 and not 0. The first link of a
// track is the track's own number, counted from 1.
TEST(Song, FreshSongHasEmptyTracksAndFourConductorEntries) {
    Song s;
    for (int t = 0; t < kTracks; ++t) {
        ASSERT_EQ(s.patinfo[t].num_events(), 1u);
        EXPECT_EQ(s.patinfo[t].events[0].status, DATA_END);
        EXPECT_EQ(s.patinfo[t].events[0].time, 0u);
        EXPECT_EQ(s.trkinfo[t].links[0], t + 1);
        EXPECT_EQ(s.trkinfo[t].pan, 64);
    }
    EXPECT_TRUE(s.trkinfo[0].selected);
    ASSERT_EQ(s.conductor.count(), 4);
    EXPECT_EQ(s.conductor[0].kind, kTempo);
    EXPECT_EQ(s.conductor[0].value, 120);
    EXPECT_EQ(s.conductor[2].value, 480);
    EXPECT_EQ(s.conductor[3].kind, kEnd);
    EXPECT_EQ(s.conductor.buffer()->header.size, 63700);
    EXPECT_EQ(s.conductor.buffer()->header.write, 21);
    EXPECT_EQ(s.metermap.count, 1);
}

// The limit is counted with DATA_END included. The track is filled to one event below it, so a
// note-on with its note-off would reach 128001 and is refused whole, while the note-on alone
// brings it to exactly 128000.
TEST(Song, TrackLimitTakesOneMoreEventButNotANote) {
    Song s;
    std::vector<Event> ev(kMaxEvents - 1, Event{0xB0, 10, 1, 2, 0});
    ev.back() = Event{DATA_END, 1920, 0, 0, 0};
    ASSERT_EQ(replace_track_events(s, 0, ev), Msg::none);
    ASSERT_EQ(s.patinfo[0].num_events(), 127999u);
    const Event note[] = {{0x90, 20, 60, 100, 0}, {0x80, 30, 60, 0, 0}};
    EXPECT_EQ(insert_events(s, 0, note), Msg::too_many_events);
    EXPECT_EQ(s.patinfo[0].num_events(), 127999u);
    EXPECT_EQ(insert_events(s, 0, std::span(note, 1)), Msg::none);
    EXPECT_EQ(s.patinfo[0].num_events(), kMaxEvents);
    EXPECT_EQ(s.patinfo[0].events.back().status, DATA_END);
    EXPECT_EQ(insert_events(s, 0, std::span(note + 1, 1)), Msg::too_many_events);
    // Replacing is held to the same limit as inserting: 128001 events are refused.
    ev.resize(kMaxEvents + 1, Event{0xB0, 10, 1, 2, 0});
    EXPECT_EQ(replace_track_events(s, 1, ev), Msg::too_many_events);
}

// The input is out of order on purpose. The two events at tick 100 must keep the order they were
// given in, 61 before 62, and the DATA_END of the fresh track moves from 0 to 500 so that no event
// lies behind it.
TEST(Song, InsertKeepsTimeOrderAndExtendsTheEnd) {
    Song s;
    const Event add[] = {{0x90, 500, 60, 1, 0}, {0x90, 100, 61, 1, 0}, {0x90, 100, 62, 1, 0}};
    ASSERT_EQ(insert_events(s, 0, add), Msg::none);
    const auto& ev = s.patinfo[0].events;
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].data1, 61);
    EXPECT_EQ(ev[1].data1, 62);
    EXPECT_EQ(ev[2].data1, 60);
    EXPECT_EQ(ev[3].time, 500u);
}

// The new end depends on the last event alone: it is rounded up to a bar line, and a time already
// on one stays. So 1 gives 1920, 3841 gives 5760, and an end at 4000 comes back to 1920 when the
// last event is there.
TEST(Song, EndNormalisationMovesToTheNextBar) {
    Song s;
    struct Case {
        uint32_t last, end_before, expected;
    } cases[] = {{0, 0, 0}, {1, 5, 1920}, {1919, 1919, 1920}, {1920, 4000, 1920}, {3841, 0, 5760}};
    for (const Case& c : cases) {
        s.patinfo[0].events = {{0x90, c.last, 60, 1, 0}, {DATA_END, c.end_before, 0, 0, 0}};
        normalise_track_end(s, 0);
        EXPECT_EQ(s.patinfo[0].events.back().time, c.expected) << c.last;
    }
    s.patinfo[1].events = {{DATA_END, 77, 0, 0, 0}};
    normalise_track_end(s, 1);
    EXPECT_EQ(s.patinfo[1].events.back().time, 77u); // an empty track is left alone
}

// The search gives the first event at or after the tick, so 480 finds index 1, the earlier of the
// two there. Past the last time it gives the index of DATA_END and not one beyond it.
TEST(Song, FindEventAndRelocate) {
    Song s;
    s.patinfo[0].events = {
        {0x90, 0, 1, 1, 0}, {0x90, 480, 2, 1, 0}, {0x90, 480, 3, 1, 0}, {DATA_END, 1920, 0, 0, 0}};
    EXPECT_EQ(find_event_at(s.patinfo[0], 0), 0u);
    EXPECT_EQ(find_event_at(s.patinfo[0], 1), 1u);
    EXPECT_EQ(find_event_at(s.patinfo[0], 480), 1u);
    EXPECT_EQ(find_event_at(s.patinfo[0], 481), 3u);
    EXPECT_EQ(find_event_at(s.patinfo[0], 99999), 3u);
    relocate(s, 481);
    EXPECT_EQ(s.patinfo[0].current, 3u);
    // The flag holds back a single relocate: that call leaves the position at 3 and clears the
    // flag, and the next one moves to 0.
    s.suppress_recompute = true;
    relocate(s, 0);
    EXPECT_EQ(s.patinfo[0].current, 3u);
    EXPECT_FALSE(s.suppress_recompute);
    relocate(s, 0);
    EXPECT_EQ(s.patinfo[0].current, 0u);
}

TEST(Song, EraseFreesChainsAndResetKeepsSelection) {
    Song s;
    bool ok = false;
    // 1100 bytes need three blocks: 512 + 512 + 76.
    const std::vector<uint8_t> data(1100, 7);
    Event e{SYSEX, 0, 0, 0, 0};
    set_sysex_handle(e, s.sysex.create(data, ok));
    ASSERT_TRUE(ok);
    EXPECT_EQ(s.sysex.blocks_in_use(), 3u);
    s.patinfo[4].events = {e, {DATA_END, 10, 0, 0, 0}};
    s.trkinfo[4].play_status = 2;
    s.trkinfo[4].selected = 1;
    s.trkinfo[4].volume = 9;
    // Erasing must give the chain's blocks back, since the events holding its handle are dropped.
    // It also sets the first link to 0, where a reset sets it to the track's own number again.
    erase_track(s, 4);
    EXPECT_EQ(s.sysex.blocks_in_use(), 0u);
    EXPECT_EQ(s.patinfo[4].num_events(), 1u);
    EXPECT_EQ(s.trkinfo[4].play_status, 1);
    EXPECT_EQ(s.trkinfo[4].links[0], 0);
    EXPECT_EQ(s.trkinfo[4].volume, 9); // erase keeps the other settings
    reset_track(s, 4);
    EXPECT_EQ(s.trkinfo[4].volume, 0);
    EXPECT_EQ(s.trkinfo[4].links[0], 5);
    EXPECT_EQ(s.trkinfo[4].selected, 1);
}

// The defaults are set to values that must not survive, a punch and a maximum tempo of 20, beside
// one that must: the tempo of 90 has to reach the conductor.
TEST(Song, NewSongClearsPunchAndForcesTempoLimits) {
    Song s;
    s.default_songinfo.punch_enable = 1;
    s.default_songinfo.punch_in = 5;
    s.default_songinfo.tempo_max = 20;
    s.default_songinfo.tempo = 90;
    new_song(s);
    EXPECT_EQ(s.songinfo.punch_enable, 0);
    EXPECT_EQ(s.songinfo.punch_in, 0u);
    EXPECT_EQ(s.songinfo.tempo_max, 300);
    EXPECT_EQ(s.conductor.first_tempo(), 90);
}

// The 1030 bytes fill two blocks and leave 6 for a third. The copy has a chain of its own and
// stays readable after the first handle is released.
TEST(Sysex, ChainsSplitAt512AndHandlesAreReused) {
    SysexTable t;
    bool ok = false;
    std::vector<uint8_t> data(1030);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
    const uint16_t h = t.create(data, ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(t.valid(h));
    EXPECT_EQ(t.block(h)->count, 512);
    EXPECT_EQ(t.length(h), 1030u);
    EXPECT_EQ(t.bytes(h), data);
    const uint16_t c = t.copy(h);
    EXPECT_NE(c, h);
    EXPECT_EQ(t.bytes(c), data);
    t.release(h);
    EXPECT_FALSE(t.valid(h));
    EXPECT_EQ(t.bytes(c), data);
    // Handle 0 is no chain. Empty data gives it with ok true, a full table gives it with ok false,
    // so a caller must look at ok to tell the two apart.
    EXPECT_EQ(t.create({}, ok), 0);
    EXPECT_TRUE(ok);

    // Ending a block early leaves it at 3 bytes and sends the next byte to a new block; reading
    // the chain joins them again.
    SysexTable::Builder b(t);
    for (uint8_t x : {1, 2, 3}) b.push(x);
    b.end_block();
    b.push(4);
    const uint16_t bh = b.finish();
    EXPECT_EQ(t.block(bh)->count, 3);
    EXPECT_EQ(t.bytes(bh), (std::vector<uint8_t>{1, 2, 3, 4}));
}

// A chain of one byte still takes a whole block, so as many of them as there are blocks use up the
// table.
TEST(Sysex, TableRefusesWhenEveryHandleIsTaken) {
    SysexTable t;
    bool ok = false;
    const std::vector<uint8_t> one(1, 1);
    for (uint32_t i = 0; i < SysexTable::kMaxBlocks; ++i) ASSERT_NE(t.create(one, ok), 0);
    EXPECT_EQ(t.create(one, ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(t.blocks_in_use(), SysexTable::kMaxBlocks);
}

} // namespace

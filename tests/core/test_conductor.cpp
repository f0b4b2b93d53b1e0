// The conductor map's operations, tempo ramps, meter-map edits, Kill Tempo Map, Tap Tempo and
// the hand-over of the tempo buffer.
#include "model/conductor_ops.h"

#include <gtest/gtest.h>

#include <vector>

using namespace virella;

namespace {

// Copies the matching entries in map order, so index n in the result is the nth entry of that
// kind.
std::vector<ConductorEvent> of_kind(const Conductor& c, uint8_t kind) {
    std::vector<ConductorEvent> out;
    for (const ConductorEvent& e : c.entries())
        if (e.kind == kind) out.push_back(e);
    return out;
}

void expect_header_consistent(const Conductor& c) {
    // An entry takes seven bytes and the write position is where the end entry starts: with 7
    // entries it is 42.
    EXPECT_EQ(c.buffer()->header.write, 7 * c.count() - 7);
    EXPECT_EQ(c.entries().back().kind, kEnd);
    for (size_t i = 1; i < c.count(); ++i) EXPECT_LE(c[i - 1].time, c[i].time) << i;
}

TEST(Conductor, InsertKeepsOrderMovesTheEndAndIgnoresSameKindAtSameTick) {
    Conductor c;
    c.reset(120, 4, 4);
    EXPECT_TRUE(c.insert(960, kTempo, 90));
    EXPECT_TRUE(c.insert(480, kTempo, 100));
    EXPECT_TRUE(c.insert(480, kBeats, 3)); // another kind at the same tick goes after
    // reset leaves four entries, three at tick 0 and the end, so the first inserted one lands at
    // index 3.
    ASSERT_EQ(c.count(), 7);
    EXPECT_EQ(c[3].time, 480u);
    EXPECT_EQ(c[3].value, 100);
    EXPECT_EQ(c[4].kind, kBeats);
    EXPECT_EQ(c[5].time, 960u);
    EXPECT_EQ(c[6].time, 960u); // the end entry took the last entry's time
    // A second tempo at tick 480 reports success, yet the value stays 100 and the count stays 7.
    EXPECT_TRUE(c.insert(480, kTempo, 55));
    EXPECT_EQ(c.count(), 7);
    EXPECT_EQ(c[3].value, 100);
    expect_header_consistent(c);
}

TEST(Conductor, DeletesAndRefusesWhenFull) {
    Conductor c;
    c.reset(120, 4, 4);
    // The map starts with four entries and holds 9100, so this fills it with tempos at ticks 1 to
    // 9096.
    for (uint32_t t = 1; c.count() < Conductor::kCapacity; ++t)
        ASSERT_TRUE(c.insert(t, kTempo, 100));
    EXPECT_FALSE(c.insert(999999, kTempo, 1));
    EXPECT_TRUE(c.insert(5, kTempo, 1)); // already there: success without change
    EXPECT_EQ(c.count(), Conductor::kCapacity);
    EXPECT_EQ(c.buffer()->header.write, 63693);
    EXPECT_FALSE(c.remove(c.count() - 1)); // the end entry stays
    // Both ends of the range count: ticks 10 to 19 are ten entries.
    EXPECT_EQ(c.remove_kind_in_range(kTempo, 10, 19), 10u);
    EXPECT_TRUE(c.remove_exact(20, kTempo, 100));
    // The tempo at tick 21 is 100, so asking for 99 matches nothing. The eleven entries gone are
    // the ten in the range and the one at tick 20.
    EXPECT_FALSE(c.remove_exact(21, kTempo, 99));
    EXPECT_EQ(c.count(), Conductor::kCapacity - 11);
    expect_header_consistent(c);
}

TEST(Conductor, FirstAndNextTempoEntries) {
    Conductor c;
    // Before reset the map has no tempo to report, and the answer is 0.
    EXPECT_EQ(c.first_tempo(), 0);
    c.reset(111, 4, 4);
    c.insert(100, kTempoStep, 112);
    c.insert(200, kTempo, 113);
    EXPECT_EQ(c.first_tempo(), 111);
    // Index 3 is the tempo step and index 4 the tempo point. next_tempo_point passes over the
    // step, while next_tempo_entry stops at either kind; from the end entry at index 5 there is
    // nothing left to find.
    EXPECT_EQ(*c.next_tempo_point(1), 4u);
    EXPECT_EQ(*c.next_tempo_entry(1), 3u);
    EXPECT_FALSE(c.next_tempo_point(5).has_value());
}

TEST(Conductor, CopiesKeepEachMapsStorage) {
    Song a, b;
    TempoBuffer* shared = new TempoBuffer;
    a.conductor.attach(shared);
    EXPECT_EQ(a.conductor.buffer(), shared);
    // Attaching carries the map's present contents into the new buffer, so the song's default
    // tempo of 120 is already there.
    EXPECT_EQ(shared->entries[0].value, 120);
    b.conductor.insert(50, kTempo, 77);
    a = b; // replacing the whole song keeps the buffer the manager holds
    EXPECT_EQ(a.conductor.buffer(), shared);
    EXPECT_EQ(shared->entries[3].value, 77);
    EXPECT_EQ(shared->header.write, 7 * b.conductor.count() - 7);
    // Attaching null moves the map back to storage of its own with its contents kept. This has to
    // come before the delete, because the song outlives the shared buffer.
    a.conductor.attach(nullptr);
    EXPECT_NE(a.conductor.buffer(), shared);
    EXPECT_EQ(a.conductor[3].value, 77);
    delete shared;
}

// One ramp from tick 0 to tick at. first_steps holds the first, the second and then the last
// expected step, and steps is their total number; both are ignored for the falling case, which has
// its own checks.
struct RampCase {
    uint16_t from, to;
    uint32_t at;
    std::vector<std::pair<uint32_t, uint16_t>> first_steps;
    size_t steps;
};

TEST(TempoRamps, StepsBetweenTempoPoints) {
    const RampCase cases[] = {
        {100, 120, 9600, {{480, 101}, {960, 102}, {9120, 119}}, 19},
        {120, 100, 9600, {{60, 119}, {120, 119}}, 0}, // checked separately below
        {100, 100, 9600, {}, 0},
        {100, 120, 1, {}, 0}, // a sudden change: no room for steps
    };
    for (const RampCase& rc : cases) {
        Song s;
        set_tempo_at_zero(s, rc.from);
        s.conductor.insert(rc.at, kTempo, rc.to);
        regenerate_tempo_ramps(s.conductor, 480);
        const auto steps = of_kind(s.conductor, kTempoStep);
        // A falling tempo moves on a grid of 60 ticks: 9600 / 60 = 160 places, so 20 / 160 = 0.125
        // less at each. The first value, 119.875, truncates to 119. Place 153 gives 100.875, the
        // first to truncate to 100, and no step follows it.
        if (rc.from == 120) {
            ASSERT_FALSE(steps.empty());
            EXPECT_EQ(steps[0].time, 60u); // R / 8 for a falling tempo
            EXPECT_EQ(steps[0].value, 119);
            EXPECT_EQ(steps.back().value, 100); // 120 - 153 x 0.125 truncates to 100
            EXPECT_EQ(steps.back().time, 153u * 60);
            for (const auto& st : steps) EXPECT_EQ(st.time % 60, 0u);
            continue;
        }
        EXPECT_EQ(steps.size(), rc.steps);
        if (rc.steps) {
            EXPECT_EQ(steps[0].time, rc.first_steps[0].first);
            EXPECT_EQ(steps[0].value, rc.first_steps[0].second);
            EXPECT_EQ(steps[1].time, rc.first_steps[1].first);
            EXPECT_EQ(steps.back().time, rc.first_steps[2].first);
            EXPECT_EQ(steps.back().value, rc.first_steps[2].second);
        }
        expect_header_consistent(s.conductor);
    }
}

TEST(TempoRamps, SetTempoAtZeroReplacesThePointAndRegenerates) {
    Song s;
    // The song already has 120 at tick 0, so the map is flat until the opening tempo is changed
    // below.
    s.conductor.insert(9600, kTempo, 120);
    set_tempo_at_zero(s, 100);
    EXPECT_EQ(s.conductor.first_tempo(), 100);
    EXPECT_EQ(of_kind(s.conductor, kTempo).size(), 2u);
    EXPECT_EQ(of_kind(s.conductor, kTempoStep).size(), 19u);
    // With 120 at both ends there is nothing to ramp, so the 19 steps from the previous call must
    // be gone.
    set_tempo_at_zero(s, 120);
    EXPECT_TRUE(of_kind(s.conductor, kTempoStep).empty());
    // While recording, the call leaves the tempo alone: 120 stays and 60 is not taken.
    s.recording = true;
    set_tempo_at_zero(s, 60);
    EXPECT_EQ(s.conductor.first_tempo(), 120);
}

TEST(KillTempoMap, KeepsTheFirstTempoAndTheMeters) {
    Song s;
    set_tempo_at_zero(s, 100);
    s.conductor.insert(4000, kTempo, 150);
    // Makes the steps exist first, so that their absence after kill_tempo_map proves something.
    regenerate_tempo_ramps(s.conductor, 480);
    ASSERT_EQ(add_meter(s, 3, 3, 4), Msg::none);
    kill_tempo_map(s);
    const auto tempos = of_kind(s.conductor, kTempo);
    ASSERT_EQ(tempos.size(), 1u);
    EXPECT_EQ(tempos[0].time, 0u);
    EXPECT_EQ(tempos[0].value, 100);
    EXPECT_TRUE(of_kind(s.conductor, kTempoStep).empty());
    // Two meters remain, the opening one and the one at bar 3, each with a beats entry and a
    // beat-ticks entry.
    EXPECT_EQ(of_kind(s.conductor, kBeats).size(), 2u);
    EXPECT_EQ(of_kind(s.conductor, kBeatTicks).size(), 2u);
}

TEST(MeterMapEdits, AddEditDeleteAndNew) {
    Song s;
    ASSERT_EQ(add_meter(s, 5, 3, 4), Msg::none);
    auto beats = of_kind(s.conductor, kBeats);
    ASSERT_EQ(beats.size(), 2u);
    // Four bars of 4/4 come before bar 5, and 4 x 1920 = 7680.
    EXPECT_EQ(beats[1].time, 7680u);
    EXPECT_EQ(beats[1].value, 3);
    // The ticks of one beat follow the unit: 480 for a quarter, 240 for an eighth and 960 for a
    // half.
    EXPECT_EQ(of_kind(s.conductor, kBeatTicks)[1].value, 480);
    EXPECT_EQ(add_meter(s, 5, 2, 4), Msg::bar_defined);
    // Bar 1 belongs to the opening meter, which is changed through edit_meter with index 0 and
    // cannot be added again.
    EXPECT_EQ(add_meter(s, 1, 2, 4), Msg::out_of_range);
    EXPECT_EQ(add_meter(s, 3, 0, 4), Msg::out_of_range);
    ASSERT_EQ(add_meter(s, 3, 6, 8), Msg::none); // bar 3 starts at 3840 in 4/4
    ASSERT_EQ(s.metermap.count, 3);
    EXPECT_EQ(s.metermap.entries[1].bar, 3);
    // bar 3 at 3840; bar 5 now starts 2 bars of 6/8 later, and its entries moved there
    EXPECT_EQ(of_kind(s.conductor, kBeats)[2].time, 3840u + 2 * 1440);
    EXPECT_EQ(of_kind(s.conductor, kBeats)[1].time, 3840u);

    // Index 1 is now the meter at bar 3. Its own start depends on the bars before it, so the new
    // 5/8 leaves it at 3840.
    ASSERT_EQ(edit_meter(s, 1, 5, 8), Msg::none);
    beats = of_kind(s.conductor, kBeats);
    EXPECT_EQ(beats[1].time, 3840u);
    EXPECT_EQ(beats[1].value, 5);
    EXPECT_EQ(of_kind(s.conductor, kBeatTicks)[1].value, 240);

    ASSERT_EQ(edit_meter(s, 0, 2, 2), Msg::none);
    // Editing the opening meter must also update the song's own meter fields, besides the two
    // entries at tick 0.
    EXPECT_EQ(s.songinfo.meter_beats, 2);
    EXPECT_EQ(s.songinfo.meter_unit, 2);
    EXPECT_EQ(of_kind(s.conductor, kBeats)[0].value, 2);
    EXPECT_EQ(of_kind(s.conductor, kBeatTicks)[0].value, 960);

    EXPECT_EQ(delete_meter(s, 0), Msg::out_of_range);
    const size_t before = s.conductor.count();
    ASSERT_EQ(delete_meter(s, 1), Msg::none); // its entries at the bar's first tick go too
    // A meter owns two conductor entries, beats and beat ticks, so the count falls by two.
    EXPECT_EQ(s.conductor.count(), before - 2);
    EXPECT_EQ(s.metermap.count, 2);
    EXPECT_EQ(s.metermap.entries[1].bar, 5);

    // Starting a new map keeps the opening meter as last edited, 2/2, which is why the remaining
    // beats value is 2.
    new_meter_map(s);
    EXPECT_EQ(s.metermap.count, 1);
    beats = of_kind(s.conductor, kBeats);
    ASSERT_EQ(beats.size(), 1u);
    EXPECT_EQ(beats[0].time, 0u);
    EXPECT_EQ(beats[0].value, 2);
    expect_header_consistent(s.conductor);
}

TEST(MeterMapEdits, FullMapAndFullConductorChangeNothing) {
    Song s;
    for (uint16_t bar = 2; s.metermap.count < kMaxMeters; ++bar)
        ASSERT_EQ(add_meter(s, bar, 4, 4), Msg::none);
    EXPECT_EQ(add_meter(s, 500, 3, 4), Msg::map_full);

    Song t;
    // Stops with one free place. A meter needs two entries, so add_meter must refuse before
    // inserting the first; otherwise the count below would have grown by one.
    for (uint32_t k = 1; t.conductor.count() < Conductor::kCapacity - 1; ++k)
        t.conductor.insert(k, kTempo, 90);
    const size_t count = t.conductor.count();
    EXPECT_EQ(add_meter(t, 2000, 3, 4), Msg::conductor_full);
    EXPECT_EQ(t.conductor.count(), count);
    EXPECT_EQ(t.metermap.count, 1);
}

// A tap track of quarter-note taps and a second track of notes played along with it.
Song tap_song(uint32_t tap_every, int taps) {
    Song s;
    set_tempo_at_zero(s, 100);
    std::vector<Event>& tap = s.patinfo[0].events;
    tap.clear();
    // Each tap is a note-on with its note-off ten ticks later, so tap n is at event index 2n. The
    // end follows one full interval after the last tap.
    for (int i = 0; i < taps; ++i) {
        tap.push_back({0x99, uint32_t(i) * tap_every, 37, 100, 0});
        tap.push_back({0x89, uint32_t(i) * tap_every + 10, 37, 0, 0});
    }
    tap.push_back({DATA_END, uint32_t(taps) * tap_every, 0, 0, 0});
    s.patinfo[1].events = {{0x90, 0, 60, 90, 0},   {0x80, 300, 60, 0, 0},
                           {0xB0, 600, 7, 50, 0},  {0x90, 900, 62, 80, 0},
                           {0x90, 1500, 62, 0, 0}, {DATA_END, 1920, 0, 0, 0}};
    return s;
}

TEST(TapTempo, FitsTheTempoAndScalesTheOtherTracks) {
    Song s = tap_song(600, 4);
    // The first option is the tap track counted from one, so 1 means patinfo[0].
    ASSERT_EQ(tap_tempo(s, TapTempoOptions{1, 4}), Msg::none);
    const auto tempos = of_kind(s.conductor, kTempo);
    ASSERT_FALSE(tempos.empty());
    // Taps 600 ticks apart at tempo 100 stand for quarters of 480 ticks, so the tempo is 100 x 480
    // / 600 = 80.
    for (const auto& t : tempos) EXPECT_EQ(t.value, 80);
    EXPECT_EQ(tempos[0].time, 0u);
    EXPECT_EQ(tempos[1].time, 479u); // the beat's last tick on the new grid
    const auto& ev = s.patinfo[1].events;
    // Times shrink by 480 / 600 = 0.8: 300 becomes 240, 600 becomes 480, 900 becomes 720 and 1500
    // becomes 1200. The end does not follow this rule; 0.8 x 1920 would be 1536, yet 1920 is
    // expected.
    const std::vector<std::pair<uint8_t, uint32_t>> expected = {
        {0x90, 0}, {0x80, 240}, {0xB0, 480}, {0x90, 720}, {0x90, 1200}};
    ASSERT_EQ(ev.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ev[i].status, expected[i].first) << i;
        EXPECT_EQ(ev[i].time, expected[i].second) << i;
    }
    EXPECT_EQ(ev.back().time, 1920u);
    EXPECT_EQ(s.patinfo[0].events[2].time, 600u); // the tap track keeps its times
    EXPECT_TRUE(s.trkinfo[0].selected);
}

TEST(TapTempo, RefusalsLeaveTheSongExactlyAsItWas) {
    Song s = tap_song(100, 3); // 100 x 480 / 100 = 480 > 300
    // A full copy taken before the call is the yardstick for finding a partial change in the
    // events or the conductor.
    const Song before = s;
    EXPECT_EQ(tap_tempo(s, TapTempoOptions{1, 4}), Msg::cant_fit_tempo);
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(s.patinfo[t].events.size(), before.patinfo[t].events.size());
        for (size_t i = 0; i < s.patinfo[t].events.size(); ++i)
            EXPECT_EQ(s.patinfo[t].events[i].time, before.patinfo[t].events[i].time);
    }
    ASSERT_EQ(s.conductor.count(), before.conductor.count());
    for (size_t i = 0; i < s.conductor.count(); ++i)
        EXPECT_EQ(s.conductor[i].value, before.conductor[i].value);
    // Track 5 holds no notes to fit, and 3 is not accepted as the second option.
    EXPECT_EQ(tap_tempo(s, TapTempoOptions{5, 4}), Msg::no_notes);
    EXPECT_EQ(tap_tempo(s, TapTempoOptions{1, 3}), Msg::out_of_range);
}

// Stands in for the receiver of the buffer. It records the pointer without owning it, and accept
// set to false plays a manager that refuses and keeps nothing.
class FakeManager : public TempoMapSink {
  public:
    bool accept = true;
    TempoBuffer* held = nullptr;
    bool set_tempo_map(TempoBuffer* b) override {
        if (accept) held = b;
        return accept;
    }
    void release_tempo_map() override { held = nullptr; }
};

TEST(HandOver, OwnershipFollowsTheManagersAnswer) {
    Song s;
    FakeManager m;
    hand_over_tempo_map(s, m);
    EXPECT_TRUE(s.tempo_map_owned);
    EXPECT_EQ(m.held, s.conductor.buffer());
    // 63700 bytes is room for the full 9100 entries of seven bytes each.
    EXPECT_EQ(m.held->header.size, 63700);
    release_tempo_map(s, m);
    EXPECT_FALSE(s.tempo_map_owned);
    EXPECT_EQ(m.held, nullptr);
    // A refusal must leave the song as the owner of its own buffer, so the flag stays false as it
    // was after the release.
    m.accept = false;
    hand_over_tempo_map(s, m);
    EXPECT_FALSE(s.tempo_map_owned);
}

} // namespace

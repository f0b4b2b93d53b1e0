// Undo and redo through the song document: what a snapshot covers, what a restore writes and
// refuses, and the history's bounds.
#include "document/song_document.h"

#include "model/conductor_ops.h"

#include <gtest/gtest.h>

#include <cstring>

namespace virella {
namespace {

Event ev(uint8_t status, uint32_t time, uint8_t d1 = 0, uint8_t d2 = 0) {
    return Event{status, time, d1, d2, 0};
}

// Clears every flag first, so the selection afterwards is exactly the given list. It writes
// straight into the song rather than through apply, so it adds no undo step.
void select(Song& song, std::initializer_list<int> tracks) {
    for (TrkInfo& t : song.trkinfo) t.selected = 0;
    for (int t : tracks) song.trkinfo[size_t(t)].selected = 1;
}

// One labelled edit: a note added to each listed track, a tempo point and a meter change.
bool edit(SongDocument& doc, std::vector<int> tracks, uint32_t at) {
    // The change names no tracks, so its snapshot covers whatever is selected at that moment,
    // which may be fewer tracks than the lambda edits.
    SongChange c;
    c.touches = touch_events | touch_conductor;
    c.label = "Quantize";
    return doc.apply(c, [&](Song& s) {
        for (int t : tracks) {
            // A note-on with velocity 0 ends the note, 10 ticks after its start.
            const Event note[] = {ev(0x90, at, 60, 90), ev(0x90, at + 10, 60, 0)};
            insert_events(s, t, note);
            normalise_track_end(s, t);
            // Ties the volume to the edit's time so that a restore of track settings can be
            // checked as well: time 960 gives 960 % 100 + 1 = 61.
            s.trkinfo[size_t(t)].volume = uint8_t(at % 100 + 1);
        }
        s.conductor.insert(at, kTempo, 140);
        // The meter change goes in a bar derived from the time: 960 / 1920 + 2 gives bar 2, and
        // 17380 gives bar 11. If add_meter refuses, the lambda returns false and the caller's
        // ASSERT_TRUE on edit fails.
        return add_meter(s, uint16_t(at / 1920 + 2), 3, 4) == Msg::none;
    });
}

// Holds copies, not references, so a state taken earlier stays as it was while the song is edited,
// undone and redone.
struct State {
    std::vector<std::vector<Event>> events;
    std::vector<uint8_t> volumes;
    std::vector<ConductorEvent> conductor;
    std::vector<MeterEntry> meters;
};

State state(const Song& s) {
    State st;
    for (const Track& t : s.patinfo) st.events.push_back(t.events);
    for (const TrkInfo& t : s.trkinfo) st.volumes.push_back(t.volume);
    st.conductor.assign(s.conductor.entries().begin(), s.conductor.entries().end());
    st.meters.assign(s.metermap.used().begin(), s.metermap.used().end());
    return st;
}

// Compares raw bytes, so every field of an event counts, including the last one that ev leaves at
// 0. The size test comes first and keeps memcmp from reading past the shorter vector.
bool same_events(const std::vector<Event>& a, const std::vector<Event>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Event)) == 0;
}

bool same_conductor(const std::vector<ConductorEvent>& a, const std::vector<ConductorEvent>& b) {
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(ConductorEvent)) == 0;
}

TEST(Undo, RestoresTheSelectedTracksTheConductorAndTheMeterMapAndRedoReapplies) {
    SongDocument doc;
    Song& song = doc.engine_song();
    select(song, {1, 4});
    song.current_track = 1;
    const State before = state(song);
    // Track index 7 is edited without being selected, so the snapshot taken for this edit leaves
    // it out.
    ASSERT_TRUE(edit(doc, {1, 4, 7}, 960));
    const State after = state(song);
    EXPECT_EQ(doc.history().undo_label(), "Quantize");

    ASSERT_TRUE(doc.undo());
    const State undone = state(song);
    for (int t : {1, 4}) {
        EXPECT_TRUE(same_events(undone.events[size_t(t)], before.events[size_t(t)])) << t;
        EXPECT_EQ(undone.volumes[size_t(t)], before.volumes[size_t(t)]);
    }
    // Track 8 was not selected: it keeps its edit.
    EXPECT_TRUE(same_events(undone.events[7], after.events[7]));
    EXPECT_EQ(undone.volumes[7], after.volumes[7]);
    // The conductor and the meter map belong to no track, so they come back whole whatever the
    // selection was. For the meters only the number of entries is compared.
    EXPECT_TRUE(same_conductor(undone.conductor, before.conductor));
    EXPECT_EQ(undone.meters.size(), before.meters.size());
    EXPECT_FALSE(doc.history().can_undo());
    EXPECT_EQ(doc.history().redo_label(), "Quantize");
    // An undo does not bring back the unchanged state: the document still counts as changed.
    EXPECT_TRUE(doc.changed());

    // An undo may alter the selection, as the next test shows, so both tracks are selected again
    // before the redo.
    select(song, {1, 4});
    ASSERT_TRUE(doc.redo());
    const State redone = state(song);
    // Index 7 is checked too: it kept its edit through the undo, and the redo must not add the
    // same notes a second time.
    for (int t : {1, 4, 7})
        EXPECT_TRUE(same_events(redone.events[size_t(t)], after.events[size_t(t)])) << t;
    EXPECT_TRUE(same_conductor(redone.conductor, after.conductor));
    EXPECT_EQ(redone.meters.size(), after.meters.size());
    EXPECT_TRUE(doc.history().can_undo());
}

TEST(Undo, AfterUndoTheOneRememberedTrackIsCurrentAndTheOnlyOneSelected) {
    SongDocument doc;
    Song& song = doc.engine_song();
    select(song, {3});
    song.current_track = 3;
    ASSERT_TRUE(edit(doc, {3}, 0));
    ASSERT_TRUE(doc.undo());
    // Goes over all the tracks, so a selection flag left on anywhere but track 3 fails.
    for (int t = 0; t < kTracks; ++t) EXPECT_EQ(song.trkinfo[size_t(t)].selected, t == 3) << t;
    EXPECT_EQ(song.current_track, 3);
}

// A view that edits one track (an event list on a track that is not selected) names it: the
// snapshot covers that track, not the selection.
TEST(Undo, ACommandNamingItsTracksIsUndoneOnThemWhateverIsSelected) {
    SongDocument doc;
    Song& song = doc.engine_song();
    select(song, {0});
    const State before = state(song);
    SongChange c;
    c.touches = touch_events;
    // Names track 5 while only track 0 is selected. Without this the snapshot would cover track 0
    // and the undo could not take the note out.
    c.tracks = {5};
    c.label = "Delete";
    ASSERT_TRUE(doc.apply(c, [](Song& s) {
        const Event note[] = {ev(0x90, 480, 60, 90), ev(0x90, 960, 60, 0)};
        insert_events(s, 5, note);
        normalise_track_end(s, 5);
        return true;
    }));
    // Proves that the edit really altered track 5; otherwise the comparison after the undo would
    // pass without anything having been restored.
    ASSERT_FALSE(same_events(song.patinfo[5].events, before.events[5]));
    ASSERT_TRUE(doc.undo());
    EXPECT_TRUE(same_events(song.patinfo[5].events, before.events[5]));
    EXPECT_TRUE(same_events(song.patinfo[0].events, before.events[0]));
}

TEST(Undo, TenEditsUndoBackToTheStartAndRedoForward) {
    SongDocument doc;
    Song& song = doc.engine_song();
    select(song, {0});
    song.current_track = 0;
    // Entry i is the state before edit i, with the untouched song at 0, so ten edits leave eleven
    // entries.
    std::vector<State> states{state(song)};
    for (uint32_t i = 0; i < 10; ++i) {
        // Each edit falls 100 ticks into a bar of its own, from 100 for the first to 17380 for the
        // tenth.
        ASSERT_TRUE(edit(doc, {0}, 1920 * i + 100));
        states.push_back(state(song));
    }
    // The first undo takes back the tenth edit and must match entry 9; the last one must match
    // entry 0.
    for (int i = 9; i >= 0; --i) {
        ASSERT_TRUE(doc.undo()) << i;
        EXPECT_TRUE(same_events(song.patinfo[0].events, states[size_t(i)].events[0])) << i;
        EXPECT_TRUE(same_conductor(state(song).conductor, states[size_t(i)].conductor)) << i;
    }
    // All ten steps are used up, so an eleventh undo reports false.
    EXPECT_FALSE(doc.undo());
    for (size_t i = 1; i <= 10; ++i) {
        ASSERT_TRUE(doc.redo()) << i;
        EXPECT_TRUE(same_events(song.patinfo[0].events, states[i].events[0])) << i;
    }
    EXPECT_FALSE(doc.redo());
    // A new edit after undo drops what could be redone.
    ASSERT_TRUE(doc.undo());
    // The undo just above made the tenth edit redoable; this new edit has to discard it.
    ASSERT_TRUE(edit(doc, {0}, 1920 * 20));
    EXPECT_FALSE(doc.history().can_redo());
}

TEST(Undo, ExclusiveDataComesBackAsItsOwnChain) {
    SongDocument doc;
    Song& song = doc.engine_song();
    select(song, {2});
    bool ok = false;
    const std::vector<uint8_t> data(700, 0x42); // two blocks
    Event sx = ev(SYSEX, 10);
    set_sysex_handle(sx, song.sysex.create(data, ok));
    ASSERT_TRUE(ok);
    // Put in place directly, so the event holding the handle is part of the starting song and not
    // an undo step.
    song.patinfo[2].events = {sx, ev(DATA_END, 1920)};
    SongChange c;
    c.touches = touch_events;
    c.label = "Delete";
    ASSERT_TRUE(doc.apply(
        c, [](Song& s) { return replace_track_events(s, 2, {ev(DATA_END, 0)}) == Msg::none; }));
    // Replacing the track's events released both blocks. The undo can therefore not rely on the
    // old chain and has to build one from bytes kept in the snapshot.
    EXPECT_EQ(song.sysex.blocks_in_use(), 0u);
    ASSERT_TRUE(doc.undo());
    ASSERT_EQ(song.patinfo[2].events.size(), 2u);
    // Looks the data up through the handle in the restored event, which need not equal the first
    // handle; only the 700 bytes must match.
    EXPECT_EQ(song.sysex.bytes(sysex_handle(song.patinfo[2].events[0])), data);
}

TEST(Undo, ARestoreChecksEveryCountBeforeItWrites) {
    Song song;
    song.patinfo[0].events = {ev(0x90, 0, 60, 9), ev(0x90, 5, 60, 0), ev(DATA_END, 1920)};
    const UndoSnapshot good = capture_snapshot(song, {0}, "Edit");
    ASSERT_TRUE(snapshot_valid(good));
    // Each case pairs a name for the failure message with a lambda that damages a snapshot. The
    // lambdas capture nothing, which is what lets them convert to plain function pointers.
    struct Case {
        const char* what;
        void (*spoil)(UndoSnapshot&);
    };
    const Case cases[] = {
        {"no events", [](UndoSnapshot& s) { s.tracks[0].events.clear(); }},
        {"no end marker", [](UndoSnapshot& s) { s.tracks[0].events.back().status = 0x90; }},
        {"an end marker inside", [](UndoSnapshot& s) { s.tracks[0].events[0].status = DATA_END; }},
        {"too many events",
         [](UndoSnapshot& s) { s.tracks[0].events.resize(kMaxEvents + 1, ev(0xB0, 0)); }},
        {"track out of range", [](UndoSnapshot& s) { s.tracks[0].track = kTracks; }},
        {"exclusive data missing", [](UndoSnapshot& s) { s.tracks[0].events[0].status = SYSEX; }},
        {"conductor without its end", [](UndoSnapshot& s) { s.conductor.back().kind = kTempo; }},
        {"conductor too long",
         [](UndoSnapshot& s) { s.conductor.resize(kMaxConductor + 1, s.conductor.back()); }},
        {"meter map empty", [](UndoSnapshot& s) { s.metermap.count = 0; }},
        {"meter of unit 0", [](UndoSnapshot& s) { s.metermap.entries[0].unit = 0; }},
    };
    Song target;
    // Differs from the good snapshot in both length and first status (two events and 0xB0 against
    // three and 0x90), so a restore that wrote something before refusing would show.
    target.patinfo[0].events = {ev(0xB0, 7, 7, 7), ev(DATA_END, 960)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from a fresh copy for each case, so damage from one does not carry over into the
        // next.
        UndoSnapshot bad = good;
        c.spoil(bad);
        EXPECT_FALSE(snapshot_valid(bad));
        EXPECT_FALSE(restore_snapshot(target, bad));
        EXPECT_EQ(target.patinfo[0].events.size(), 2u);
        EXPECT_EQ(target.patinfo[0].events[0].status, 0xB0);
    }
    // The undamaged snapshot is still accepted by the same target, which shows that the refusals
    // came from the damage.
    EXPECT_TRUE(restore_snapshot(target, good));
    EXPECT_EQ(target.patinfo[0].events.size(), 3u);
}

TEST(UndoHistory, ASingleStepIsUsedUpByUndoAndTheMemoryBoundDropsTheOldest) {
    Song song;
    select(song, {0});
    // The second argument limits the history to one step, so the snapshot for Length pushes out
    // the one for Slide.
    UndoHistory single(UndoHistory::kDefaultBytes, 1);
    single.snapshot(song, "Slide");
    single.snapshot(song, "Length");
    EXPECT_EQ(single.steps(), 1u);
    EXPECT_EQ(single.undo_label(), "Length");
    EXPECT_TRUE(single.undo(song));
    EXPECT_FALSE(single.can_undo()); // greyed until the next snapshot
    single.snapshot(song, "Swing");
    EXPECT_EQ(single.undo_label(), "Swing");

    // At 8 bytes an event, 10000 events make 80000 bytes a snapshot. Two take 160000 and fit the
    // bound of 200000, while a third would need 240000, so A and B are dropped and C and D stay.
    song.patinfo[0].events.assign(10000, ev(0xB0, 0));
    song.patinfo[0].events.back() = ev(DATA_END, 0);
    UndoHistory bounded(200000); // room for two snapshots of 80000 bytes
    for (const char* label : {"A", "B", "C", "D"}) bounded.snapshot(song, label);
    EXPECT_EQ(bounded.steps(), 2u);
    EXPECT_LE(bounded.bytes(), 200000u);
    EXPECT_EQ(bounded.undo_label(), "D");
}

TEST(Undo, OpeningASongLeavesNothingToUndo) {
    SongDocument doc;
    select(doc.engine_song(), {0});
    ASSERT_TRUE(edit(doc, {0}, 0));
    ASSERT_TRUE(doc.history().can_undo());
    // Replacing the song must empty the history, since its snapshots describe tracks of the song
    // that was there before.
    ASSERT_TRUE(doc.replace("b.sng", [](Song&) { return true; }));
    EXPECT_FALSE(doc.history().can_undo());
    EXPECT_FALSE(doc.undo());
}

TEST(Undo, RefusedWhileTheClockRuns) {
    SongDocument doc;
    select(doc.engine_song(), {0});
    ASSERT_TRUE(edit(doc, {0}, 0));
    doc.clock_running = [] { return true; };
    EXPECT_FALSE(doc.undo());
    // The refused undo did not use up its step, so it is still there for later.
    EXPECT_TRUE(doc.history().can_undo());
}

} // namespace
} // namespace virella

// The song document: commands, the changed flag, the undo hook, refusal while the clock runs,
// and the notifications each command raises, in order.
#include "document/song_document.h"

#include <gtest/gtest.h>

namespace virella {
namespace {

// Keeps a copy of each notice in delivery order, so a test can compare the whole sequence and not
// just the last notice. Nothing empties the list between calls, so a test with one Log over
// several commands sees their notices added up.
class Log : public ViewBus {
  public:
    void deliver(const ViewNotice& n) override { got.push_back(n); }
    std::vector<ViewNotice> got;
};

struct Expect {
    uint16_t command;
    Audience audience;
    int32_t lparam;
};

// The size check comes first because ASSERT_EQ returns from this helper, which keeps the loop from
// indexing past the end of the shorter list. It does not end the calling test. The index streamed
// after each check tells which position differed.
void expect_sequence(const std::vector<ViewNotice>& got, const std::vector<Expect>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].command, want[i].command) << i;
        EXPECT_EQ(got[i].audience, want[i].audience) << i;
        EXPECT_EQ(got[i].lparam, want[i].lparam) << i;
    }
}

TEST(SongDocument, EditOfOneTrackRedrawsEveryViewInOrder) {
    SongDocument doc;
    Log log;
    doc.set_bus(&log);
    SongChange c;
    c.touches = touch_events;
    // With exactly one track named, its number travels in lparam to the time and note views (5
    // below), while the other audiences get 0.
    c.tracks = {5};
    ASSERT_TRUE(doc.apply(c, [](Song&) { return true; }));
    using A = Audience;
    expect_sequence(log.got, {{2001, A::track_sheet, 0},
                              {2001, A::song_editor, 0},
                              {2001, A::time_views, 5},
                              {2001, A::note_views, 5},
                              {2001, A::tempo_map, 0},
                              {2004, A::faders, 0}});
    EXPECT_TRUE(doc.changed());
}

TEST(SongDocument, WhatACommandTouchesDecidesItsNotifications) {
    using A = Audience;
    // This is 0x10000 | 0xFFFF: the same 0x10000 that the song editor and tempo map get below,
    // with 0xFFFF, which is -1 as a signed 16-bit value, in the place of a track number.
    const int32_t full_all = int32_t(0x1FFFF); // high word full, low word -1
    struct Case {
        unsigned touches;
        std::vector<int> tracks;
        std::vector<Expect> want;
    } cases[] = {
        {touch_settings, {}, {}},
        {touch_names, {3}, {{2003, A::time_views, 3}, {2003, A::note_views, 3}}},
        {touch_conductor,
         {},
         {{2001, A::track_sheet, 0},
          {2001, A::song_editor, 0x10000},
          {2001, A::time_views, full_all},
          {2001, A::note_views, full_all},
          {2001, A::tempo_map, 0x10000},
          {2004, A::faders, 0}}},
    };
    // Each case gets its own document and log, since notices left from one case would break the
    // size check of the next.
    for (const Case& k : cases) {
        SongDocument doc;
        Log log;
        doc.set_bus(&log);
        SongChange c;
        c.touches = k.touches;
        c.tracks = k.tracks;
        ASSERT_TRUE(doc.apply(c, [](Song&) { return true; }));
        expect_sequence(log.got, k.want);
    }
}

TEST(SongDocument, RestructuringCommandIsRefusedWhileTheClockRuns) {
    SongDocument doc;
    Log log;
    doc.set_bus(&log);
    bool running = true;
    int snapshots = 0, edits = 0;
    // The hook captures running by reference, so setting the variable later changes the answer
    // without installing a new hook.
    doc.clock_running = [&] { return running; };
    doc.undo_snapshot = [&](const SongChange&, const Song&) { ++snapshots; };
    SongChange c;
    c.touches = touch_events;
    c.restructures = true;
    // The comma expression counts the call and then returns true, so edits staying at 0 proves
    // that the callback never ran, not that it ran and failed.
    EXPECT_FALSE(doc.apply(c, [&](Song&) { return ++edits, true; }));
    EXPECT_EQ(edits, 0);
    // The refusal has to come before the undo hook, or the undo list would gain an entry for a
    // command that did nothing.
    EXPECT_EQ(snapshots, 0);
    EXPECT_FALSE(doc.changed());
    EXPECT_TRUE(log.got.empty());
    running = false;
    EXPECT_TRUE(doc.apply(c, [&](Song&) { return ++edits, true; }));
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(snapshots, 1);
}

TEST(SongDocument, UndoHookSeesTheSongBeforeTheEdit) {
    SongDocument doc;
    uint16_t seen = 0;
    // The tempo is copied out inside the hook because s is a reference to a song that may change
    // afterwards. Had the hook run after the edit, seen would hold 77.
    doc.undo_snapshot = [&](const SongChange&, const Song& s) { seen = s.songinfo.tempo; };
    const uint16_t before = doc.song().songinfo.tempo;
    SongChange c;
    c.touches = touch_settings;
    doc.apply(c, [](Song& s) { return s.songinfo.tempo = 77, true; });
    EXPECT_EQ(seen, before);
    EXPECT_EQ(doc.song().songinfo.tempo, 77);
}

TEST(SongDocument, FailedEditOrEngineWriteLeavesTheFlag) {
    SongDocument doc;
    Log log;
    doc.set_bus(&log);
    int repositions = 0;
    doc.reposition = [&] { ++repositions; };
    SongChange c;
    c.touches = touch_events;
    // An edit that returns false makes apply() return false too, and neither the flag nor the bus
    // hears of it.
    EXPECT_FALSE(doc.apply(c, [](Song&) { return false; }));
    EXPECT_FALSE(doc.changed());
    EXPECT_TRUE(log.got.empty());
    SongChange engine;
    engine.touches = touch_settings;
    // With marks_changed off the edit still runs and apply() still succeeds, but the changed flag
    // stays as it was.
    engine.marks_changed = false;
    EXPECT_TRUE(doc.apply(engine, [](Song& s) { return s.songinfo.tempo = 99, true; }));
    EXPECT_FALSE(doc.changed());
    // Still zero after a failed edit and a settings write; the successful event edit below brings
    // the count to 1.
    EXPECT_EQ(repositions, 0);
    EXPECT_TRUE(doc.apply(c, [](Song&) { return true; }));
    EXPECT_TRUE(doc.changed());
    EXPECT_EQ(repositions, 1);
}

TEST(SongDocument, ReplacingTheSongClearsTheFlagOnlyOnSuccess) {
    SongDocument doc;
    SongChange c;
    c.touches = touch_events;
    // Sets the changed flag first, so that keeping it after a failed replace and clearing it after
    // a good one can be told apart.
    doc.apply(c, [](Song&) { return true; });
    doc.set_file_name("old.sng");
    EXPECT_FALSE(doc.replace("new.sng", [](Song&) { return false; }));
    EXPECT_TRUE(doc.changed());
    EXPECT_EQ(doc.file_name(), "old.sng");
    EXPECT_TRUE(doc.replace("new.sng", [](Song&) { return true; }));
    EXPECT_FALSE(doc.changed());
    EXPECT_EQ(doc.file_name(), "new.sng");
}

TEST(SongDocument, FollowIsSentOnlyWhileFollowTrackIsOn) {
    SongDocument doc;
    Log log;
    doc.set_bus(&log);
    doc.follow(4);
    EXPECT_TRUE(log.got.empty());
    // Writes the song directly and not through apply(). No notice comes from this, so the log
    // below holds just the two from follow().
    doc.engine_song().songinfo.follow_track = 1;
    doc.follow(4);
    expect_sequence(log.got, {{2007, Audience::time_views, 4}, {2007, Audience::note_views, 4}});
}

} // namespace
} // namespace virella

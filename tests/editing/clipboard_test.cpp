// Copy, Cut, Clear, Delete and Paste on small tracks at 4/4, 480 ticks per quarter.
#include "editing/clipboard.h"
#include "editing/track_ops.h"
#include "track_invariants.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <tuple>

// Allocation failure on demand: the nth allocation after arming throws.
namespace {
// Checks the clipboard edits by building small tracks, running one edit and comparing the events,
// track selection and returned message with the expected ones. The fixture holds a song, regions,
// a filter and a clipboard; tests fill tracks through set, which also selects them, and the edits
// act on the selected tracks. Copy and cut fill the clipboard slot with the track's own index, and
// paste lays the slots out from the first selected track. The global operator new is replaced here
// and counts this variable down: -1 switches the failures off, and 0 makes every allocation fail
// until it is set again.
long g_allocations_left = -1;
}
// A count of 2 lets two allocations succeed and fails the third. The count then stays at 0, so the
// ones after it fail as well. A request for zero bytes asks malloc for one, because operator new
// must not return null.
void* operator new(size_t n) {
    if (g_allocations_left == 0) throw std::bad_alloc();
    if (g_allocations_left > 0) --g_allocations_left;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Not inlined, so that the optimiser does not pair the free with the caller's new.
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
// Containers may call the sized form; it must release to the same heap that the replaced operator
// new takes from.
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
// The library's temporary buffers come from the no-throw form: it takes from the same heap.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        // Going through the throwing form makes these allocations count towards the failure too.
        // The exception must not leave a noexcept function, so it becomes a null pointer.
        return ::operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace virella::editing {
namespace {

using test::track_is_tidy;

// One bar: 4 beats of 480 ticks. SetUp checks that a fresh song really has this resolution and
// meter, since the expected times below rest on it.
constexpr uint32_t kBar = 1920;

Event ev(uint8_t status, uint32_t time, uint8_t d1 = 0, uint8_t d2 = 0) {
    return Event{status, time, d1, d2, 0};
}

struct Fixture : ::testing::Test {
    Song song;
    RegionList regions;
    EventFilter filter;
    Clipboard clip;
    // Built at each call from the current regions and filter, so a test can change either between
    // two edits. With no region added, the scope covers whole tracks.
    EditScope scope() const { return EditScope{regions, filter}; }

    void SetUp() override {
        ASSERT_EQ(song.songinfo.resolution, 480);
        ASSERT_EQ(song.metermap.entries[0].beats, 4);
        ASSERT_EQ(song.metermap.entries[0].unit, 4);
    }
    // Gives the track these events and an end marker, tidied, and selects it.
    void set(int track, std::vector<Event> events) {
        // The marker is added at time 0 and tidy_track gives it its place: at the bar line after
        // the last event, or on the event's own time if that is a bar line. Event counts in the
        // tests include it.
        events.push_back(ev(DATA_END, 0));
        ASSERT_EQ(replace_track_events(song, track, std::move(events)), Msg::none);
        editing::tidy_track(song, track);
        song.trkinfo[size_t(track)].selected = 1;
    }
    // Track numbers here are zero-based indexes, one less than the track numbers in test names.
    void select_only(std::initializer_list<int> tracks) {
        for (TrkInfo& t : song.trkinfo) t.selected = 0;
        for (int t : tracks) song.trkinfo[size_t(t)].selected = 1;
    }
    const std::vector<Event>& events(int track) const { return song.patinfo[size_t(track)].events; }
    // (time, status, key) of every event but the end marker.
    std::vector<std::tuple<uint32_t, int, int>> notes(int track) const {
        std::vector<std::tuple<uint32_t, int, int>> out;
        for (const Event& e : events(track))
            if (e.status != DATA_END) out.emplace_back(e.time, e.status, e.data1);
        return out;
    }
    // Appends the note-on and note-off side by side, whatever lies between them in time; set
    // brings the events into order.
    void note(std::vector<Event>& into, uint32_t on, uint32_t off, uint8_t key) {
        into.push_back(ev(0x90, on, key, 100));
        into.push_back(ev(0x80, off, key, 0));
    }
};

using Copy = Fixture;

TEST_F(Copy, WithoutRegionTakesTheWholeTrackUpToItsLastBarLine) {
    std::vector<Event> e;
    note(e, 0, 240, 60);
    note(e, 8 * kBar - 480, 8 * kBar - 10, 62);
    set(2, e);
    ASSERT_EQ(song.patinfo[2].end_time(), 8 * kBar); // the track ends at 9:1:0
    ASSERT_EQ(copy_events(song, scope(), clip), Msg::none);
    // The last note ends 10 ticks before bar nine, so the length is rounded up to eight bars, 8 *
    // 1920.
    EXPECT_EQ(clip.length, 15360u);
    // Two notes make four events: the end marker is not copied.
    EXPECT_EQ(clip.slot[2].events.size(), 4u);
    EXPECT_EQ(clip.slot[2].events[2].time, 8 * kBar - 480);
    for (size_t s = 0; s < clip.slot.size(); ++s) {
        if (s == 2) continue;
        EXPECT_TRUE(clip.slot[s].empty()) << s;
    }
}

TEST_F(Copy, LengthRunsFromTheEarliestStartToTheNextBarLineAfterTheLatestEnd) {
    struct Case {
        // An end exactly on a bar line adds nothing, while one tick more runs on to the next line:
        // 3840 gives one bar, 3841 two. A region of the single tick 100 still holds the event at
        // 100, as both ends are inclusive, and its length is 1920 - 100 = 1820.
        uint32_t from, to, length;
    } cases[] = {{kBar, 2 * kBar, kBar}, {kBar, 2 * kBar + 1, 2 * kBar}, {100, 100, kBar - 100}};
    for (const Case& c : cases) {
        set(0, {ev(0xB0, c.from, 7, 1)});
        regions.clear();
        regions.add(c.from, c.to);
        ASSERT_EQ(copy_events(song, scope(), clip), Msg::none);
        EXPECT_EQ(clip.length, c.length) << c.from << ".." << c.to;
        ASSERT_EQ(clip.slot[0].events.size(), 1u);
        EXPECT_EQ(clip.slot[0].events[0].time, 0u); // relative to the start
    }
}

// A note belongs to the region in which it starts. The second note takes its note-off along from
// beyond the region's end, at 3 * kBar + 5 - kBar = 2 * kBar + 5 in the clip. The controller one
// tick after that note-off starts outside and stays.
TEST_F(Copy, NoteStartingInsideAndEndingAfterTheRegionIsCopiedAndClearedWhole) {
    std::vector<Event> e;
    note(e, kBar - 100, kBar + 10, 50); // starts before: its note-off in the region stays
    note(e, kBar + 100, 3 * kBar + 5, 60);
    e.push_back(ev(0xB0, 3 * kBar + 6, 7, 90));
    set(0, e);
    regions.add(kBar, 2 * kBar);
    ASSERT_EQ(copy_events(song, scope(), clip), Msg::none);
    using N = std::tuple<uint32_t, int, int>;
    std::vector<N> copied;
    for (const Event& x : clip.slot[0].events) copied.emplace_back(x.time, x.status, x.data1);
    EXPECT_EQ(copied, (std::vector<N>{{100, 0x90, 60}, {2 * kBar + 5, 0x80, 60}}));

    ASSERT_EQ(clear_events(song, scope()), Msg::none);
    // Clearing leaves a gap: the controller keeps its time, unlike after a delete.
    EXPECT_EQ(
        notes(0),
        (std::vector<N>{{kBar - 100, 0x90, 50}, {kBar + 10, 0x80, 50}, {3 * kBar + 6, 0xB0, 7}}));
    EXPECT_TRUE(track_is_tidy(song, 0));
}

TEST_F(Copy, SystemExclusiveEventsOwnTheirData) {
    bool ok = true;
    const std::vector<uint8_t> bytes{0x41, 0x10, 0x42, 0x12};
    Event sx = ev(SYSEX, 480);
    // The event carries just a handle into the song's pool. The clipboard therefore has to keep
    // the bytes themselves, or the cut and the new song would take them away.
    set_sysex_handle(sx, song.sysex.create(bytes, ok));
    ASSERT_TRUE(ok);
    set(0, {sx});
    ASSERT_EQ(cut_events(song, scope(), clip), Msg::none);
    EXPECT_TRUE(song.patinfo[0].empty());
    EXPECT_EQ(song.sysex.blocks_in_use(), 0u); // the cut event's chain is released
    new_song(song);                            // the clipboard survives a new song
    select_only({5});
    ASSERT_EQ(paste_events(song, clip, PasteParams{false, 2, kBar}), Msg::none);
    const std::vector<Event>& e = events(5);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_NE(sysex_handle(e[0]), sysex_handle(e[1])); // each copy has a chain of its own
    EXPECT_EQ(song.sysex.bytes(sysex_handle(e[0])), bytes);
    EXPECT_EQ(song.sysex.bytes(sysex_handle(e[1])), bytes);
    // The second repeat starts one clip length after the first: paste time kBar, plus kBar, plus
    // the event's own 480.
    EXPECT_EQ(e[1].time, kBar + kBar + 480);
    EXPECT_TRUE(track_is_tidy(song, 5));
}

TEST_F(Copy, NothingCopiedAndNothingToPaste) {
    set(0, {ev(0xB0, 10, 7, 1)});
    // The track holds a controller alone, so a filter for notes leaves nothing to copy.
    filter.kind = FilterKind::notes;
    EXPECT_EQ(copy_events(song, scope(), clip), Msg::nothing_copied);
    EXPECT_TRUE(clip.empty());
    EXPECT_EQ(paste_events(song, clip, PasteParams{}), Msg::nothing_to_paste);
    EXPECT_EQ(events(0).size(), 2u);
}

bool same_clip(const Clipboard& a, const Clipboard& b) {
    if (a.length != b.length) return false;
    for (size_t s = 0; s < a.slot.size(); ++s) {
        const ClipSlot& x = a.slot[s];
        const ClipSlot& y = b.slot[s];
        if (x.events.size() != y.events.size() || x.sysex != y.sysex) return false;
        for (size_t i = 0; i < x.events.size(); ++i)
            if (x.events[i].time != y.events[i].time || x.events[i].status != y.events[i].status)
                return false;
    }
    return true;
}

TEST_F(Copy, RunningOutOfMemoryLeavesTheClipboardAsItWas) {
    set(0, {ev(0xB0, 10, 7, 1), ev(0xB0, 20, 7, 2)});
    ASSERT_EQ(copy_events(song, scope(), clip), Msg::none);
    const Clipboard before = clip;
    // Five more tracks make the next copy differ from the saved clip, so a half-replaced clipboard
    // would show.
    for (int t = 1; t < 6; ++t) set(t, {ev(0xC0, uint32_t(t), 3), ev(0x90, 40, 60, 9)});
    bool failed_once = false;
    // Lets n allocations through and fails the next, with n growing until a copy gets all it
    // needs. Each failure point is tried once, and after each the clipboard must equal the one
    // saved before.
    for (long n = 0; n < 200; ++n) {
        g_allocations_left = n;
        const Msg m = copy_events(song, scope(), clip);
        // Switched off at once, because the assertions below allocate memory themselves.
        g_allocations_left = -1;
        if (m == Msg::none) break;
        ASSERT_EQ(m, Msg::out_of_memory);
        failed_once = true;
        ASSERT_TRUE(same_clip(clip, before)) << "failing allocation " << n;
    }
    EXPECT_TRUE(failed_once);
    EXPECT_EQ(clip.slot[5].events.size(), 2u); // and a copy with memory enough replaces it
}

using Paste = Fixture;

// A clip of one bar on track 1: a note at beat 1 and a controller at beat 3.
void one_bar_clip(Fixture& f) {
    std::vector<Event> e;
    f.note(e, 0, 240, 72);
    e.push_back(ev(0xB0, 960, 10, 64));
    f.set(0, e);
    // Region ends are inclusive, so one tick less than a bar covers bar one and leaves out its
    // closing bar line.
    f.regions.add(0, kBar - 1);
    ASSERT_EQ(copy_events(f.song, f.scope(), f.clip), Msg::none);
    ASSERT_EQ(f.clip.length, kBar);
    // Otherwise track 0 would be the first selected track and the paste would land there instead
    // of on the test's own track.
    f.song.trkinfo[0].selected = 0;
}

TEST_F(Paste, MergedThreeTimesAtBarFive) {
    one_bar_clip(*this);
    std::vector<Event> e;
    note(e, 4 * kBar, 4 * kBar + 100, 40); // at the paste time: the track's own comes first
    set(1, e);
    ASSERT_EQ(paste_events(song, clip, PasteParams{true, 3, 4 * kBar}), Msg::none);
    using N = std::tuple<uint32_t, int, int>;
    // The first repeat's note-on is listed here because the track's own note-off at +100 comes
    // between it and its note-off at +240. The loop adds the rest, and the note-ons of the later
    // repeats.
    std::vector<N> want{{4 * kBar, 0x90, 40}, {4 * kBar, 0x90, 72}, {4 * kBar + 100, 0x80, 40}};
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t b = (4 + k) * kBar;
        if (k) want.push_back({b, 0x90, 72});
        want.push_back({b + 240, 0x80, 72});
        want.push_back({b + 960, 0xB0, 10});
    }
    EXPECT_EQ(notes(1), want);
    // Bar five plus three clips of one bar: (4 + 3) * kBar.
    EXPECT_EQ(song.patinfo[1].end_time(), 7 * kBar);
    EXPECT_TRUE(track_is_tidy(song, 1));
}

TEST_F(Paste, InsertingAtBarFiveMovesTheLaterEventsOneBar) {
    one_bar_clip(*this);
    std::vector<Event> e;
    note(e, 3 * kBar, 4 * kBar + 30, 40); // a note held across the paste time keeps its end
    e.push_back(ev(0xB0, 5 * kBar, 1, 1));
    e.push_back(ev(0xB0, 5 * kBar + 7, 1, 2));
    set(1, e);
    ASSERT_EQ(paste_events(song, clip, PasteParams{false, 1, 4 * kBar}), Msg::none);
    using N = std::tuple<uint32_t, int, int>;
    // Inserting moves what starts at or after the paste time by the clip's length, 5 * kBar to 6 *
    // kBar. The note-off at 4 * kBar + 30 belongs to a note that started earlier, so it stays.
    EXPECT_EQ(notes(1), (std::vector<N>{{3 * kBar, 0x90, 40},
                                        {4 * kBar, 0x90, 72},
                                        {4 * kBar + 30, 0x80, 40},
                                        {4 * kBar + 240, 0x80, 72},
                                        {4 * kBar + 960, 0xB0, 10},
                                        {6 * kBar, 0xB0, 1},
                                        {6 * kBar + 7, 0xB0, 1}}));
    EXPECT_TRUE(track_is_tidy(song, 1));
}

TEST_F(Paste, AtOrAfterTheTrackEndAlwaysMerges) {
    one_bar_clip(*this);
    set(1, {ev(0xB0, kBar, 1, 1)}); // the last event lies on the track's end
    ASSERT_EQ(song.patinfo[1].end_time(), kBar);
    ASSERT_EQ(paste_events(song, clip, PasteParams{false, 1, kBar}), Msg::none);
    // Had this been inserted, the track's own event would have moved to 2 * kBar.
    EXPECT_EQ(events(1)[0].status, 0xB0); // merged: the track's own event first, not moved
    EXPECT_EQ(events(1)[0].time, kBar);
    EXPECT_EQ(events(1)[1].time, kBar);
    EXPECT_TRUE(track_is_tidy(song, 1));
}

TEST_F(Paste, EightSlotsIntoASelectionFromTrackSixtyFillSixtyToSixtyFour) {
    for (int t = 0; t < 8; ++t) set(t, {ev(0xC0, 0, uint8_t(t))});
    ASSERT_EQ(copy_events(song, scope(), clip), Msg::none);
    select_only({59, 61});
    // Slots go to consecutive tracks from the first selected one; the second selected track has no
    // effect on this. Eight slots from 59 would reach 66, so slots 5 to 7 have no track and are
    // left out.
    EXPECT_EQ(paste_destinations(song, clip), (std::vector<int>{59, 60, 61, 62, 63}));
    ASSERT_EQ(paste_events(song, clip, PasteParams{true, 1, 0}), Msg::none);
    for (int t = 59; t < kTracks; ++t) {
        ASSERT_EQ(events(t).size(), 2u) << t;
        EXPECT_EQ(events(t)[0].data1, t - 59) << t;
        EXPECT_TRUE(song.trkinfo[size_t(t)].selected) << t;
        EXPECT_TRUE(track_is_tidy(song, t));
    }
    EXPECT_EQ(selected_tracks(song), (std::vector<int>{59, 60, 61, 62, 63}));
}

TEST_F(Paste, EmptySlotsBetweenLeaveTheirTracksUnselected) {
    set(8, {ev(0xC0, 0, 1)});
    set(10, {ev(0xC0, 0, 3)});
    ASSERT_EQ(copy_events(song, scope(), clip), Msg::none);
    select_only({0, 1, 2, 60}); // slots 8..63 reach tracks 1..56; track 61 keeps its flag
    ASSERT_EQ(paste_events(song, clip, PasteParams{true, 1, 0}), Msg::none);
    // The first filled slot, 8, goes to the first selected track, and slot 10 keeps its distance
    // of two. Track 1 faces the empty slot 9: it receives nothing and loses its selection.
    EXPECT_EQ(selected_tracks(song), (std::vector<int>{0, 2, 60}));
    EXPECT_TRUE(song.patinfo[1].empty());
    EXPECT_EQ(events(2)[0].data1, 3);
}

TEST_F(Paste, EndPastTheLargestTimeIsRefusedAndChangesNothing) {
    one_bar_clip(*this);
    set(1, {ev(0xB0, 10, 1, 1)});
    const std::vector<Event> before = events(1);
    // The clip's last event lies at 960. The first case starts 500 below the limit; in the second
    // the 999th repeat starts on the limit itself; in the third the second repeat starts 600 below
    // it. A sum that wrapped round in 32 bits would come out small and pass for valid.
    struct Case {
        bool merge;
        uint16_t repeats;
        uint32_t at;
    } cases[] = {{true, 1, 0xFFFFFFFF - 500},
                 {true, 999, 0xFFFFFFFF - 998 * kBar},
                 {true, 2, 0xFFFFFFFF - kBar - 600}};
    for (const Case& c : cases) {
        EXPECT_EQ(paste_events(song, clip, PasteParams{c.merge, c.repeats, c.at}),
                  Msg::out_of_range)
            << c.at;
        EXPECT_EQ(events(1).size(), before.size());
        EXPECT_EQ(events(1).back().time, before.back().time);
    }
    // Inserting moves the track's own events: those must stay in range too.
    set(2, {ev(0xB0, 0xF0000000u, 1, 1)});
    // Makes track 2 the first selected track, and so the destination of the clip's single filled
    // slot.
    song.trkinfo[1].selected = 0;
    EXPECT_EQ(paste_events(song, clip, PasteParams{false, 999, 0}), Msg::none);
    EXPECT_EQ(paste_events(song, clip, PasteParams{false, 999, 0}), Msg::none);
    const uint32_t moved = events(2)[events(2).size() - 2].time;
    // Each paste at 0 moves the event by 999 * 1920 = 1918080 ticks, and two of them still fit
    // below the limit.
    EXPECT_EQ(moved, 0xF0000000u + 2 * 999 * kBar);
    std::vector<Event> big;
    big.push_back(ev(0xB0, 0xFFFF0000u, 1, 1));
    set(2, big);
    // 40 * 1920 = 76800 ticks, but the event at 0xFFFF0000 has just 65535 left.
    EXPECT_EQ(paste_events(song, clip, PasteParams{false, 40, 0}), Msg::out_of_range);
    EXPECT_EQ(events(2).size(), 2u);
    EXPECT_TRUE(track_is_tidy(song, 2));
}

TEST_F(Paste, TooManyEventsStopsAtTheTrackThatWouldOverflow) {
    clip.length = kBar;
    clip.slot[0].events = {ev(0xC0, 0, 5)};
    clip.slot[1].events = {ev(0xC0, 0, 6)};
    set(3, std::vector<Event>(kMaxEvents - 2, ev(0xB0, 0, 1, 1))); // one short of the limit
    set(4, std::vector<Event>(kMaxEvents - 1, ev(0xB0, 0, 1, 1))); // at the limit
    select_only({3, 4});
    // The limit is checked track by track, so this error does not mean that nothing changed: track
    // 3 is already pasted, while track 4 stays untouched.
    EXPECT_EQ(paste_events(song, clip, PasteParams{true, 1, 0}), Msg::too_many_events);
    ASSERT_EQ(events(3).size(), kMaxEvents); // the track done keeps its paste
    // The pasted event follows the track's own events at the same time and stands just before the
    // end marker.
    EXPECT_EQ(events(3)[kMaxEvents - 2].status, 0xC0);
    EXPECT_EQ(events(4).size(), kMaxEvents);
    EXPECT_EQ(events(4)[0].status, 0xB0);
    EXPECT_TRUE(track_is_tidy(song, 3));
    EXPECT_TRUE(track_is_tidy(song, 4));
}

using Delete = Fixture;

TEST_F(Delete, RegionFromBarTwoToBarFourClosesTheGapByTwoBars) {
    std::vector<Event> e;
    e.push_back(ev(0xB0, kBar - 1, 1, 1));
    e.push_back(ev(0xB0, kBar, 1, 2));
    e.push_back(ev(0xB0, 3 * kBar, 1, 3)); // exactly the region's end: removed
    e.push_back(ev(0xB0, 3 * kBar + 1, 1, 4));
    e.push_back(ev(0xB0, 5 * kBar, 1, 5));
    set(0, e);
    regions.add(kBar, 3 * kBar); // 2:1:0 .. 4:1:0
    ASSERT_EQ(delete_events(song, scope()), Msg::none);
    using N = std::tuple<uint32_t, int, int>;
    // What follows the region moves back by end minus start, 2 * kBar: 3 * kBar + 1 becomes kBar +
    // 1 and 5 * kBar becomes 3 * kBar.
    EXPECT_EQ(notes(0),
              (std::vector<N>{{kBar - 1, 0xB0, 1}, {kBar + 1, 0xB0, 1}, {3 * kBar, 0xB0, 1}}));
    EXPECT_EQ(events(0)[2].data2, 5);
    EXPECT_TRUE(track_is_tidy(song, 0));
}

TEST_F(Delete, EventsKeptInsideTheRegionStayInTimeOrder) {
    std::vector<Event> e;
    note(e, kBar - 10, 3 * kBar - 5, 60);  // starts before: its note-off stays
    e.push_back(ev(0xB0, 3 * kBar, 7, 1)); // filtered out: stays
    note(e, 2 * kBar, 2 * kBar + 10, 62);
    note(e, 3 * kBar + 1, 3 * kBar + 2, 64); // moves back to 2:1:1
    set(0, e);
    regions.add(kBar, 3 * kBar);
    filter.kind = FilterKind::notes;
    ASSERT_EQ(delete_events(song, scope()), Msg::none);
    using N = std::tuple<uint32_t, int, int>;
    // Kept events inside the region do not move, but those after it do. Note 64 goes from 3 * kBar
    // + 1 to kBar + 1 and so passes the note-off at 3 * kBar - 5 and the controller; appending in
    // the old order would leave the track unsorted.
    EXPECT_EQ(notes(0), (std::vector<N>{{kBar - 10, 0x90, 60},
                                        {kBar + 1, 0x90, 64},
                                        {kBar + 2, 0x80, 64},
                                        {3 * kBar - 5, 0x80, 60},
                                        {3 * kBar, 0xB0, 7}}));
    EXPECT_TRUE(track_is_tidy(song, 0));
}

TEST_F(Delete, TwoRegionsAreRefusedAndNoRegionRemovesWithoutMoving) {
    set(0, {ev(0xB0, 10, 1, 1), ev(0xB0, 5000, 1, 1)});
    regions.add(0, 100);
    regions.add(200, 300);
    // Closing a gap needs a single region. The refusal must come before any change, so both events
    // and the end marker are still there.
    EXPECT_EQ(delete_events(song, scope()), Msg::cant_delete_hole);
    EXPECT_EQ(events(0).size(), 3u);
    regions.clear();
    filter.kind = FilterKind::control_change;
    filter.data2 = Compare::equal;
    filter.data2_low = filter.data2_high = 1;
    set(0, {ev(0xB0, 10, 1, 1), ev(0xB0, 5000, 1, 2)});
    EXPECT_EQ(delete_events(song, scope()), Msg::none);
    ASSERT_EQ(events(0).size(), 2u);
    // Without a region there is no gap to close: the filter removes the event whose second data
    // byte is 1, and the other keeps its time.
    EXPECT_EQ(events(0)[0].time, 5000u);
    EXPECT_TRUE(track_is_tidy(song, 0));
}

} // namespace
} // namespace virella::editing

// Quantize, Transpose, Delete and Clear against plain references on random small tracks: each
// reference judges every event with in_scope(), finds each note-off with a plain search over the
// events as they stand, marks what it handled, and tidies with a whole stable sort. The
// operations take shorter ways through common cases; on every seed the whole song must come out
// the same, including tracks out of order, stray end markers, processed marks found on entry,
// crossing and nested notes, and system-exclusive chains.
#include "editing/clipboard.h"
#include "op_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <random>

namespace virella::editing::test {
namespace {

// ---- The references ----------------------------------------------------------------------

size_t plain_note_off(const std::vector<Event>& ev, size_t on) {
    // Anything but a note-on gives npos, so callers may pass other events, as plain_transpose()
    // does with key after touch.
    if (!is_note_on(ev[on])) return npos;
    int nested = 0;
    // The search stops at the first end marker, even a stray one, so a note-off beyond it belongs
    // to no note before it.
    for (size_t i = on + 1; i < ev.size() && ev[i].status != DATA_END; ++i) {
        const Event& e = ev[i];
        if (e.data1 != ev[on].data1) continue;
        // A further note-on of the same key and channel claims the next note-off. With on, on,
        // off, off, the first note raises nested to 1, the first note-off takes it back to 0, and
        // the second one is returned.
        if (e.status == ev[on].status && e.data2 > 0)
            ++nested;
        else if (is_note_off(e) && (e.status & 0x0F) == (ev[on].status & 0x0F) && nested-- == 0)
            return i;
    }
    return npos;
}

// Puts a track in order in one full pass: supply an end marker, sort, put note-offs ahead of
// restrikes, drop stray markers and settle the end time. The steps depend on this order, since the
// later ones rely on a marker in last place and on sorted times.
void plain_tidy(Song& song, int t) {
    std::vector<Event>& ev = song.patinfo[size_t(t)].events;
    if (ev.empty() || ev.back().status != DATA_END)
        ev.push_back(Event{DATA_END, ev.empty() ? 0 : ev.back().time, 0, 0, 0});
    // The last marker is left out of the sort, and stray ones are moved behind the real events
    // whatever their time. The sort must be stable, because events on one tick have to keep the
    // order they came in.
    std::stable_sort(ev.begin(), ev.end() - 1, [](const Event& a, const Event& b) {
        if ((a.status == DATA_END) != (b.status == DATA_END)) return b.status == DATA_END;
        return a.time < b.time;
    });
    std::map<int, int> open; // channel * 128 + key -> notes sounding
    auto step = [&](const Event& e) {
        const int k = (e.status & 0x0F) * 128 + (e.data1 & 0x7F);
        if (is_note_on(e)) open[k] = std::min(open[k] + 1, 127);
        if (is_note_off(e) && open[k] > 0) --open[k];
    };
    // Stray markers have been sorted to the back, so the first one met means that no real events
    // follow.
    for (size_t i = 0; i + 1 < ev.size() && ev[i].status != DATA_END; ++i) {
        Event& a = ev[i];
        Event& b = ev[i + 1];
        // Swaps only while an earlier note of the key is sounding, because the note-off then ends
        // that one. For 60 struck at 0 and again at 480 with a note-off at 480, the note-off moves
        // in front. With nothing sounding, the pair is a note of zero length and must keep its
        // order.
        if (is_note_on(a) && is_note_off(b) && a.time == b.time && a.data1 == b.data1 &&
            (a.status & 0x0F) == (b.status & 0x0F) && open[(a.status & 0x0F) * 128 + a.data1]) {
            std::swap(a, b);
            step(ev[i]);
            // Both events are counted in their new order and i moves past the second, so the
            // swapped note-on is not compared again with what follows it.
            step(ev[++i]);
        } else {
            step(a);
        }
    }
    while (ev.size() >= 2 && ev[ev.size() - 2].status == DATA_END) ev.erase(ev.end() - 2);
    // This has to come after the stray markers are gone, so that the event before the last is a
    // real one. The end marker may not lie earlier than it.
    if (ev.size() > 1) ev.back().time = std::max(ev.back().time, ev[ev.size() - 2].time);
    normalise_track_end(song, t);
}

uint32_t plain_snap(uint32_t t, uint32_t grid, uint32_t keep) {
    // The sums are made in 64 bits, since base + grid can go past 32 bits for a late time.
    const uint64_t base = uint64_t(t / grid) * grid, r = t % grid;
    // Exactly half a grid goes down, anything more goes up, and keep is the percentage of the
    // distance that remains. With grid 120 and keep 0, 60 goes to 0 and 61 to 120. With keep 50,
    // 100 is 20 short of the line and goes to 110.
    const uint64_t out =
        r <= grid / 2 ? base + r * keep / 100 : base + grid - (grid - r) * keep / 100;
    return uint32_t(std::min<uint64_t>(out, 0xFFFFFFFFu - (1u << 24)));
}

Msg plain_quantize(Song& song, const EditScope& scope, const QuantizeParams& p) {
    const uint32_t grid = quantize_grid(p.grid, p.other, song.songinfo.resolution);
    const uint32_t keep = 100u - p.strength;
    for (int t : selected_tracks(song)) {
        std::vector<Event>& ev = song.patinfo[size_t(t)].events;
        // Times change during the walk but places don't, as sorting waits until the track is done;
        // the index of a note-off therefore stays valid. A grid of 0 skips the walk, yet the track
        // is still tidied and the song marked as changed.
        for (size_t i = 0; grid && i + 1 < ev.size(); ++i) {
            if (!in_scope(song, ev, i, scope) || !is_note_on(ev[i])) continue;
            const uint32_t was = ev[i].time;
            const size_t off = plain_note_off(ev, i);
            ev[i].time = plain_snap(was, grid, keep);
            if (off == npos || p.method == QuantizeMethod::note_on_only) continue;
            if (p.method == QuantizeMethod::note_coherent) {
                // The note-off moves by as much as its note-on, so the length is kept: a note at
                // 100 to 105 that starts at 120 ends at 125. Signed 64-bit sums let the move go
                // backwards.
                ev[off].time = uint32_t(int64_t(ev[off].time) + ev[i].time - was);
            } else {
                // The end is snapped on its own, then set one tick before the line. With grid 120
                // at full strength, a note at 130 to 170 has both ends on 120, so the end is
                // pushed to 240 and the note-off lands on 239.
                uint64_t end = plain_snap(ev[off].time, grid, keep);
                if (end <= ev[i].time) end += grid;
                ev[off].time = uint32_t(std::min<uint64_t>(end - 1, 0xFFFFFFFFu - (1u << 24)));
            }
        }
        plain_tidy(song, t);
        song.changed = true;
    }
    return Msg::none;
}

Msg plain_transpose(Song& song, const EditScope& scope, const TransposeParams& p) {
    const std::vector<int> tracks = selected_tracks(song);
    const bool map = p.mode == TransposeMode::from_to;
    // The third value switches the filter off for the from-to choice, which then looks at the
    // regions alone.
    const EditScope walk{scope.regions, scope.filter, !map};
    const int low = std::min(p.from_low, p.from_high), high = std::max(p.from_low, p.from_high);
    // Works in int so that a result below 0 or above 127 can still be seen; the cast to a byte
    // comes only after the check pass.
    auto key_of = [&](int key) {
        if (p.mode == TransposeMode::amount) return key + p.amount;
        if (p.mode == TransposeMode::same_pitch) return int(p.pitch);
        return int(map_linear(uint32_t(key), uint32_t(low), uint32_t(high), p.to_low, p.to_high));
    };
    auto for_each = [&](auto fn) {
        for (int t : tracks) {
            std::vector<Event>& ev = song.patinfo[size_t(t)].events;
            for (size_t i = 0; i + 1 < ev.size(); ++i)
                if (in_scope(song, ev, i, walk)) fn(ev, i);
        }
    };
    // Note-offs are not touched by themselves, since each follows its note-on. Key after touch
    // moves with an amount or a single pitch, but not in a from-to mapping.
    auto touched = [&](const Event& e) {
        return is_note_on(e) ? !map || (e.data1 >= low && e.data1 <= high)
                             : !map && (e.status & 0xF0) == 0xA0;
    };
    Msg refused = Msg::none;
    // This first pass only looks, over all the selected tracks, so a refusal leaves the song as it
    // was.
    for_each([&](std::vector<Event>& ev, size_t i) {
        if (!touched(ev[i])) return;
        // Too high wins over too low whichever comes first: this line overwrites, while the next
        // one sets its message only if there is none yet.
        if (key_of(ev[i].data1) > 127) refused = Msg::note_too_high;
        if (key_of(ev[i].data1) < 0 && refused == Msg::none) refused = Msg::note_too_low;
    });
    if (refused != Msg::none) return refused;
    for_each([&](std::vector<Event>& ev, size_t i) {
        if (!touched(ev[i])) return;
        // The note-off must be found before the key is rewritten, because the search goes by the
        // key the note-on has now.
        const size_t off = plain_note_off(ev, i);
        ev[i].data1 = uint8_t(key_of(ev[i].data1));
        if (off == npos) return;
        ev[off].data1 = ev[i].data1;
        // Hides a finished note-off from later searches. When 60 and 62 cross and go up by 2, the
        // first note-off becomes 62, and the note that was 62 from the start would otherwise take
        // it for its own.
        mark(ev[off]);
    });
    for (int t : tracks) restore_marks(song, t);
    if (!tracks.empty()) song.changed = true;
    return Msg::none;
}

Msg plain_remove(Song& song, const EditScope& scope, bool shift_back) {
    const RegionList& r = scope.regions;
    // Closing up the time works for one stretch only, so two regions are refused before any track
    // is touched.
    if (shift_back && r.count > 1) return Msg::cant_delete_hole;
    // Time is closed up only when there is a region. For 480 to 960, after is 960 and shift is
    // 480; without a region both are 0 and nothing moves.
    const uint32_t after = shift_back && r.count ? r.first_region_end() : 0;
    const uint32_t shift = shift_back && r.count ? after - r.earliest_start() : 0;
    for (int t : selected_tracks(song)) {
        const std::vector<Event>& ev = song.patinfo[size_t(t)].events;
        // Events are flagged first and left out later, so the indices stay valid and each search
        // sees the track as it was.
        std::vector<bool> gone(ev.size());
        for (size_t i = 0; i + 1 < ev.size(); ++i) {
            // A note-off goes only with its note-on. One inside the region whose note-on lies
            // before it must stay, or that note would go on sounding.
            if (!in_scope(song, ev, i, scope) || is_note_off(ev[i])) continue;
            gone[i] = true;
            if (const size_t off = plain_note_off(ev, i); off != npos) gone[off] = true;
        }
        std::vector<Event> kept;
        for (size_t i = 0; i < ev.size(); ++i)
            if (!gone[i]) {
                kept.push_back(ev[i]);
                if (shift && kept.back().time > after) kept.back().time -= shift;
            }
        if (const Msg m = replace_track_events(song, t, kept); m != Msg::none) return m;
        // A note-off kept inside the region holds its time while later events move back, possibly
        // past it, so the track needs sorting again. Without a shift the order is left as it was.
        if (shift)
            plain_tidy(song, t);
        else
            normalise_track_end(song, t);
    }
    return Msg::none;
}

// ---- Random songs and scopes ---------------------------------------------------------------

// Up to 40 events on two tracks over a few keys and two channels, so that notes nest, cross
// and share ticks; now and then out of order, with a stray end marker, a processed mark, a
// system-exclusive event or no end marker at all, or near the latest time.
Song random_song(std::mt19937& rng) {
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    Song song;
    for (TrkInfo& t : song.trkinfo) t.selected = 0;
    for (int t = 0; t < 2; ++t) {
        // About one track in five is left unselected, and the operations must leave it alone.
        song.trkinfo[size_t(t)].selected = uint8_t(pick(5) > 0);
        std::vector<Event>& ev = song.patinfo[size_t(t)].events;
        ev.clear();
        const int count = pick(41);
        // Now and then near the latest time an edit may give, where results are held back.
        uint32_t time = uint32_t(pick(200)) + (pick(10) == 0 ? 0xFEFFD000u : 0);
        for (int i = 0; i < count; ++i) {
            time += uint32_t(pick(4) == 0 ? 0 : pick(300));
            // Keys 60 to 63 on two channels make clashes frequent. Velocity is 0, 50 or 100, so
            // about a third of these events are note-offs written as note-ons.
            Event e{uint8_t(0x90 | pick(2)), time, uint8_t(60 + pick(4)), uint8_t(pick(3) * 50), 0};
            switch (pick(12)) {
            case 0:
                e.status = uint8_t(0x80 | (e.status & 0x0F));
                break;
            case 1:
                e.status = uint8_t(0xA0 | (e.status & 0x0F));
                // The full key range matters for refusals: notes on 60 to 63 moved by at most 30
                // stay within 30 to 93, so an amount can leave 0 to 127 only through this event or
                // the rare 0 and 127 below.
                e.data1 = uint8_t(pick(128));
                break;
            case 2:
                e.status = uint8_t(0xB0 | (e.status & 0x0F));
                e.data1 = 7;
                break;
            case 3:
                if (pick(4) == 0) {
                    bool ok = false;
                    const uint8_t bytes[] = {0x7E, uint8_t(pick(128))};
                    e = Event{SYSEX, time, 0, 0, 0};
                    set_sysex_handle(e, song.sysex.create(bytes, ok));
                }
                break;
            case 4:
                // Three separate draws, so one event may get several of these oddities. Clearing
                // the top bit of the status imitates a processed mark left behind by an earlier
                // edit.
                if (pick(8) == 0) e.status = DATA_END;
                if (pick(8) == 0) e.status &= 0x7F;
                if (pick(8) == 0) e.data1 = uint8_t(pick(4) == 0 ? 0 : 127);
                break;
            default:
                break;
            }
            ev.push_back(e);
        }
        // Swapping the first event with a middle one is what puts a track out of order, since
        // times only grow in the loop above.
        if (pick(8) == 0 && ev.size() > 2) std::swap(ev[0], ev[ev.size() / 2]);
        if (pick(16) != 0) ev.push_back(Event{DATA_END, time + 1, 0, 0, 0});
    }
    return song;
}

struct RandomScope {
    RegionList regions;
    EventFilter filter;
    EditScope scope() const { return EditScope{regions, filter}; }
};

RandomScope random_scope(std::mt19937& rng) {
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    RandomScope s;
    // Asks for two regions a quarter of the time, which Delete must refuse, and otherwise for one
    // or none in equal shares.
    for (int n = pick(4) == 0 ? 2 : pick(2); n > 0; --n) {
        const uint32_t from = uint32_t(pick(4000));
        s.regions.add(from, pick(6) == 0 ? kSongEnd : from + uint32_t(pick(3000)));
    }
    switch (pick(6)) {
    case 0:
        s.filter.kind = FilterKind::notes, s.filter.data1 = Compare::less_than,
        s.filter.data1_low = 62;
        break;
    case 1:
        // A limit on length can be judged only by finding the note-off, so this case also tests
        // that search inside the filter.
        s.filter.kind = FilterKind::notes, s.filter.duration = Compare::greater_than,
        s.filter.duration_low = 200;
        break;
    case 2:
        s.filter.channel = Compare::equal, s.filter.channel_low = 2;
        break;
    case 3:
        s.filter.kind = FilterKind::program_change;
        break; // passes nothing here
    default:
        break;
    }
    return s;
}

::testing::AssertionResult same_songs(const Song& a, const Song& b) {
    // Goes through all the tracks and not just the selected ones, so a change to a track that
    // should be left alone is caught too.
    for (int t = 0; t < kTracks; ++t) {
        const Track& x = a.patinfo[size_t(t)];
        const Track& y = b.patinfo[size_t(t)];
        if (text(x.events) != text(y.events) || x.current != y.current)
            return ::testing::AssertionFailure() << "track " << t + 1 << "\n  got  "
                                                 << text(x.events) << "\n  want " << text(y.events);
    }
    if (a.changed != b.changed) return ::testing::AssertionFailure() << "changed flag differs";
    // Compares the number of blocks in use, which shows a chain that was kept or released on one
    // side only.
    if (a.sysex.blocks_in_use() != b.sysex.blocks_in_use())
        return ::testing::AssertionFailure() << "system-exclusive chains differ";
    return ::testing::AssertionSuccess();
}

// Runs op and reference on copies of many random songs and scopes.
template <class Op, class Ref> void against_reference(uint32_t seed, Op op, Ref ref) {
    // One generator feeds the songs, the scopes and the parameters, so drawing one more number
    // anywhere changes all the rounds after it.
    std::mt19937 rng(seed);
    for (int round = 0; round < 3000; ++round) {
        const Song start = random_song(rng);
        const RandomScope s = random_scope(rng);
        Song got = start, want = start;
        // The operation must run before the reference: its callable draws the parameters and
        // stores them in the calling test, where the reference then reads them.
        const Msg m = op(got, s.scope(), rng);
        EXPECT_EQ(m, ref(want, s.scope())) << "round " << round;
        // Stops at the first song that differs, with both input tracks printed, so the failing
        // case can be rebuilt by hand.
        ASSERT_TRUE(same_songs(got, want))
            << "seed " << seed << " round " << round << "\n  in   " << text(start.patinfo[0].events)
            << "\n  in2  " << text(start.patinfo[1].events);
    }
}

TEST(AgainstReference, Quantize) {
    QuantizeParams p;
    against_reference(
        16001,
        [&](Song& song, const EditScope& scope, std::mt19937& rng) {
            // Half the draws use full strength and the rest 1 to 100; the free grid value is 0, 77
            // or 154.
            p = QuantizeParams{QuantizeGrid(rng() % 12), uint16_t(rng() % 3 * 77),
                               uint16_t(rng() % 2 ? 100 : 1 + rng() % 100),
                               QuantizeMethod(rng() % 3)};
            return quantize(song, scope, p);
        },
        [&](Song& song, const EditScope& scope) { return plain_quantize(song, scope, p); });
}

TEST(AgainstReference, Transpose) {
    TransposeParams p;
    against_reference(
        16002,
        [&](Song& song, const EditScope& scope, std::mt19937& rng) {
            // The from keys fall in 58 to 65, around the 60 to 63 in use, so ranges often cover
            // only some of the notes and often come reversed.
            p = TransposeParams{TransposeMode(rng() % 3), int16_t(int(rng() % 61) - 30),
                                uint8_t(rng() % 128),     uint8_t(58 + rng() % 8),
                                uint8_t(58 + rng() % 8),  uint8_t(rng() % 128),
                                uint8_t(rng() % 128)};
            return transpose(song, scope, p);
        },
        [&](Song& song, const EditScope& scope) { return plain_transpose(song, scope, p); });
}

TEST(AgainstReference, DeleteAndClear) {
    bool shift = false;
    against_reference(
        16003,
        [&](Song& song, const EditScope& scope, std::mt19937& rng) {
            shift = rng() % 2;
            return shift ? delete_events(song, scope) : clear_events(song, scope);
        },
        [&](Song& song, const EditScope& scope) { return plain_remove(song, scope, shift); });
}

// The cases the shorter ways treat on their own, each small enough to read, against the
// references, and a few with their results written out.
struct EdgeCase {
    const char* what;
    std::vector<Event> events;
    std::vector<std::pair<uint32_t, uint32_t>> regions;
    FilterKind kind;
};

// EdgeCaseResults picks the first five by position, so new cases belong at the end of the list.
std::vector<EdgeCase> edge_cases() {
    const FilterKind all = FilterKind::all;
    return {
        {"a note-on moved back past a note-off, onto a grid line with another, kept after it",
         {ev(0x90, 100, 60, 90), ev(0x80, 105, 60), ev(0x90, 110, 62, 90), ev(0x80, 200, 62),
          ev(DATA_END, 1920)},
         {},
         all},
        {"note-offs that cross, the first note's key being the second's after +2",
         {ev(0x90, 0, 60, 90), ev(0x90, 10, 62, 90), ev(0x80, 20, 60), ev(0x80, 30, 62),
          ev(DATA_END, 1920)},
         {},
         all},
        {"a note ending where the same key starts again",
         {ev(0x90, 0, 60, 90), ev(0x90, 480, 60, 80), ev(0x90, 480, 60, 0), ev(0x90, 960, 60, 0),
          ev(DATA_END, 1920)},
         {},
         all},
        {"a filter that passes nothing",
         {ev(0x90, 61, 60, 90), ev(0x80, 161, 60), ev(DATA_END, 1920)},
         {},
         FilterKind::system_exclusive},
        {"a region holding the second note only, its note-off outside",
         {ev(0x90, 0, 60, 90), ev(0x80, 100, 60), ev(0x90, 500, 62, 90), ev(0x80, 2500, 62),
          ev(0x90, 3000, 64, 90), ev(0x80, 3100, 64), ev(DATA_END, 3840)},
         {{480, 960}},
         all},
        {"two regions",
         {ev(0x90, 61, 60, 90), ev(0x80, 161, 60), ev(0x90, 1000, 62, 90), ev(0x80, 1100, 62),
          ev(0x90, 2000, 64, 90), ev(0x80, 2100, 64), ev(DATA_END, 3840)},
         {{0, 200}, {1900, 2200}},
         all},
        {"a chord of one key on two channels, the first channel's note-off first",
         {ev(0x90, 61, 60, 90), ev(0x91, 62, 60, 90), ev(0x80, 300, 60), ev(0x81, 310, 60),
          ev(DATA_END, 1920)},
         {},
         all},
        {"one key struck twice before either note-off, another key between",
         {ev(0x90, 61, 60, 90), ev(0x90, 200, 60, 80), ev(0x90, 210, 62, 80), ev(0x80, 250, 60),
          ev(0x80, 260, 62), ev(0x90, 400, 60, 0), ev(DATA_END, 1920)},
         {},
         all},
        {"an end marker between a note-on and the note-off of its key",
         {ev(0x90, 61, 60, 90), ev(0x90, 70, 62, 90), ev(DATA_END, 100), ev(0x80, 161, 60),
          ev(0x80, 170, 62), ev(DATA_END, 1920)},
         {},
         all},
        {"notes of equal times snapping onto one grid line, the later note-off first",
         {ev(0x90, 50, 60, 90), ev(0x90, 50, 61, 90), ev(0x90, 70, 62, 90), ev(0x80, 70, 62),
          ev(0x80, 90, 61), ev(0x80, 90, 60), ev(DATA_END, 1920)},
         {},
         all},
        {"a note-off before any note-on of its key, and a note-on with none",
         {ev(0x80, 10, 60), ev(0x90, 61, 60, 90), ev(0x90, 70, 62, 90), ev(0x80, 100, 62),
          ev(DATA_END, 1920)},
         {},
         all},
        {"a filter on long notes, whose note-offs lie beyond other notes",
         {ev(0x90, 61, 60, 90), ev(0x90, 70, 62, 90), ev(0x80, 100, 62), ev(0x90, 130, 64, 90),
          ev(0x80, 170, 64), ev(0x80, 500, 60), ev(DATA_END, 1920)},
         {},
         FilterKind::notes},
    };
}

// A chord of `keys` keys struck at once and let go in the reverse order, beside a track of
// notes in reverse time order, which the sort as the walk goes gives up on.
EdgeCase dense_chord(int keys) {
    EdgeCase c{"a dense chord", {}, {}, FilterKind::all};
    for (int k = 0; k < keys; ++k)
        c.events.push_back(ev(uint8_t(0x90 | (k & 1)), 65, uint8_t(k), 90));
    // The highest key is let go first in the list but at the latest time, 1693 for key 99, so
    // these note-offs run backwards in time too. The note-off of key 0 comes last, which makes its
    // search the longest.
    for (int k = keys - 1; k >= 0; --k)
        c.events.push_back(ev(uint8_t(0x80 | (k & 1)), uint32_t(1000 + 7 * k), uint8_t(k)));
    // Each note keeps its note-on before its note-off, but the notes themselves run from 7000 down
    // to 5050. They use a third channel, so they can't pair with the chord.
    for (int n = 40; n > 0; --n) {
        c.events.push_back(ev(0x92, uint32_t(5000 + 50 * n), uint8_t(60 + n % 3), 90));
        c.events.push_back(ev(0x92, uint32_t(5030 + 50 * n), uint8_t(60 + n % 3), 0));
    }
    c.events.push_back(ev(DATA_END, 9600));
    return c;
}

TEST(AgainstReference, EdgeCases) {
    const QuantizeParams quantize_params[] = {
        {QuantizeGrid::n16, 60, 100, QuantizeMethod::note_coherent},
        {QuantizeGrid::other, 0, 100, QuantizeMethod::note_coherent},
        {QuantizeGrid::other, 1, 100, QuantizeMethod::duration},
        {QuantizeGrid::n8, 60, 50, QuantizeMethod::duration},
        {QuantizeGrid::n16t, 60, 30, QuantizeMethod::note_on_only}};
    // The second set trades 60 and 62 and leaves 61 alone, so one note's new key is another's old
    // one and note-offs are easily mixed up.
    const TransposeParams transpose_params[] = {{TransposeMode::amount, 2},
                                                {TransposeMode::from_to, 0, 60, 60, 62, 62, 60}};
    std::vector<EdgeCase> cases = edge_cases();
    cases.push_back(dense_chord(100));
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        OpFixture f;
        f.set(0, c.events);
        for (const auto& [from, to] : c.regions) f.regions.add(from, to);
        f.filter.kind = c.kind;
        // Transpose leaves the order as it found it; Quantize tidies every track.
        const bool tidy_on_entry = track_is_tidy(f.song, 0);
        // Each check starts from fresh copies of the song, so one set of parameters doesn't build
        // on the result of another.
        auto check = [&](auto op, auto ref, bool tidies = false) {
            Song got = f.song, want = f.song;
            EXPECT_EQ(op(got), ref(want));
            EXPECT_TRUE(same_songs(got, want));
            if (tidies || tidy_on_entry) {
                EXPECT_TRUE(track_is_tidy(got, 0));
            }
        };
        for (const QuantizeParams& p : quantize_params)
            check([&](Song& s) { return quantize(s, f.scope(), p); },
                  [&](Song& s) { return plain_quantize(s, f.scope(), p); }, true);
        for (const TransposeParams& p : transpose_params)
            check([&](Song& s) { return transpose(s, f.scope(), p); },
                  [&](Song& s) { return plain_transpose(s, f.scope(), p); });
        // With two regions Delete would give nothing but its refusal, so those cases are left to
        // the other operations.
        if (c.regions.size() < 2)
            check([&](Song& s) { return delete_events(s, f.scope()); },
                  [&](Song& s) { return plain_remove(s, f.scope(), true); });
    }
}

// Agreement with a reference would not show a mistake made by both, so these results are written
// out in full.
TEST(AgainstReference, EdgeCaseResults) {
    const std::vector<EdgeCase> cases = edge_cases();
    struct Expected {
        size_t edge_case;
        std::function<Msg(Song&, const EditScope&)> op;
        std::string out;
    };
    const QuantizeParams n16{QuantizeGrid::n16, 60, 100, QuantizeMethod::note_coherent};
    // In the first case both note-ons go to 120 and keep their order, and the note-offs move along
    // by 20 and 10, to 125 and 210. In the last, the note at 500 goes with its note-off at 2500,
    // and the one at 3000 moves back by 480 to 2520.
    const Expected expected[] = {
        {0, [&](Song& s, const EditScope& e) { return quantize(s, e, n16); },
         "90@120:60/90 90@120:62/90 80@125:60/0 80@210:62/0 FC@1920:0/0"},
        {1,
         [](Song& s, const EditScope& e) {
             return transpose(s, e, {TransposeMode::amount, 2});
         },
         "90@0:62/90 90@10:64/90 80@20:62/0 80@30:64/0 FC@1920:0/0"},
        {2,
         [](Song& s, const EditScope& e) {
             // A free grid of 0 moves no times, so what remains is the tidying: the note-off at
             // 480 goes ahead of the new note-on of its key.
             return quantize(s, e, {QuantizeGrid::other, 0, 100, {}});
         },
         "90@0:60/90 90@480:60/0 90@480:60/80 90@960:60/0 FC@1920:0/0"},
        {3, [&](Song& s, const EditScope& e) { return quantize(s, e, n16); },
         "90@61:60/90 80@161:60/0 FC@1920:0/0"},
        {4, [](Song& s, const EditScope& e) { return delete_events(s, e); },
         "90@0:60/90 80@100:60/0 90@2520:64/90 80@2620:64/0 FC@3840:0/0"},
    };
    for (const Expected& x : expected) {
        const EdgeCase& c = cases[x.edge_case];
        SCOPED_TRACE(c.what);
        OpFixture f;
        f.set(0, c.events);
        for (const auto& [from, to] : c.regions) f.regions.add(from, to);
        f.filter.kind = c.kind;
        EXPECT_EQ(x.op(f.song, f.scope()), Msg::none);
        EXPECT_EQ(f.track(0), x.out);
    }
}

} // namespace
} // namespace virella::editing::test

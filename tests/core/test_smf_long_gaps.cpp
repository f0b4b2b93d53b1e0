// Times far apart: gaps longer than a delta time holds, deltas that scale past it, and times
// past the latest a song holds. Every export must be a file a strict reader takes, and import
// again to the same events at the same times.
#include "files/smf.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace virella;
using fixtures::Bytes;
using fixtures::cat;
using fixtures::hex;
using fixtures::mthd;
using fixtures::mtrk;
using fixtures::mtrk_of;

namespace {

struct Walk {
    bool ok = true;
    uint64_t largest_delta = 0;
    size_t restated_after_text = 0; // channel events with their status right after a text event
};

// Reads every track chunk as a strict reader does: a delta of at most four bytes, running
// status only between channel events.
Walk strict_walk(const Bytes& f) {
    Walk w;
    size_t p = 14;
    const auto fail = [&w] {
        w.ok = false;
        return w;
    };
    while (p + 8 <= f.size()) {
        const size_t len =
            size_t(f[p + 4]) << 24 | size_t(f[p + 5]) << 16 | size_t(f[p + 6]) << 8 | f[p + 7];
        size_t q = p + 8;
        const size_t end = q + len;
        if (end > f.size()) return fail();
        int running = -1;
        bool after_text = false;
        const auto vlq = [&](uint64_t& v) {
            v = 0;
            for (int i = 0; i < 4; ++i) {
                if (q >= end) return false;
                const uint8_t b = f[q++];
                v = v << 7 | (b & 0x7F);
                if (!(b & 0x80)) return true;
            }
            return false;
        };
        while (q < end) {
            uint64_t delta = 0, n = 0;
            if (!vlq(delta) || q >= end) return fail();
            w.largest_delta = std::max(w.largest_delta, delta);
            uint8_t status = f[q];
            if (status == 0xFF || status == 0xF0 || status == 0xF7) {
                const bool text = status == 0xFF && q + 1 < end && f[q + 1] == 0x01;
                q += status == 0xFF ? 2 : 1;
                if (!vlq(n)) return fail();
                q += size_t(n);
                running = -1;
                after_text = text;
                continue;
            }
            if (status & 0x80) {
                ++q;
                running = status;
                if (after_text) ++w.restated_after_text;
            } else if (running < 0) {
                return fail();
            } else {
                status = uint8_t(running);
            }
            after_text = false;
            q += channel_data_length(status);
        }
        if (q != end) return fail();
        p = end;
    }
    return w;
}

std::vector<Event> events_of(const Song& s) {
    std::vector<Event> out;
    for (const Track& t : s.patinfo)
        for (const Event& e : t.events)
            if (e.status != DATA_END) out.push_back(e);
    return out;
}

bool same_events(const std::vector<Event>& a, const std::vector<Event>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].status != b[i].status || a[i].time != b[i].time || a[i].data1 != b[i].data1 ||
            a[i].data2 != b[i].data2)
            return false;
    return true;
}

// Every track ends no earlier than its last event, within 32 bits.
void expect_ends_after_events(const Song& s, const char* what) {
    for (int t = 0; t < kTracks; ++t) {
        const auto& ev = s.patinfo[t].events;
        if (ev.size() < 2) continue;
        EXPECT_GE(ev.back().time, ev[ev.size() - 2].time) << what << " " << t;
    }
}

struct Shape {
    const char* what;
    std::optional<Bytes> file;   // imported first when there is one
    Song song;                   // else exported as it is
    std::vector<uint32_t> times; // of the song's events, in track order
};

Song song_with_a_long_gap() {
    Song s;
    const uint32_t far = 10 + (1u << 28) + 1;
    s.patinfo[0].events = {{0x90, 10, 60, 100, 0},
                           {0x90, far, 60, 0, 0},      // after a gap longer than a delta holds
                           {0x90, far + 1, 62, 90, 0}, // running status again
                           {DATA_END, far + 1920, 0, 0, 0}};
    normalise_track_end(s, 0);
    return s;
}

std::vector<Shape> shapes() {
    std::vector<Shape> v;
    // Division 96: the largest delta a file holds, times five.
    v.push_back({"a file delta that scales past the largest delta",
                 cat({mthd(0, 1, 96), mtrk_of("00 90 3C 64  FF FF FF 7F 80 3C 00  00 FF 2F 00")}),
                 Song{},
                 {0, uint32_t(5ull * kMaxSmfDelta)}});
    const uint32_t far = 10 + (1u << 28) + 1;
    v.push_back({"a song with two events 2^28 + 1 ticks apart",
                 std::nullopt,
                 song_with_a_long_gap(),
                 {10, far, far + 1}});
    // Division 1: 480 ticks per file tick, far past the latest time a song holds.
    v.push_back({"a time scaled past the latest a song holds",
                 cat({mthd(0, 1, 1),
                      mtrk_of("00 90 3C 64  FF FF FF 7F 80 3C 00  00 90 3E 64  00 FF 2F 00")}),
                 Song{},
                 {0, kMaxSongTime, kMaxSongTime}});
    // Division 960: raw file time past 32 bits whose song time is within them.
    Bytes body = hex("00 90 3C 64");
    for (int i = 0; i < 17; ++i) body = cat({body, hex("FF FF FF 7F FF 01 00")});
    body = cat({body, hex("00 80 3C 00  00 FF 2F 00")});
    const uint64_t raw = 17ull * kMaxSmfDelta;
    v.push_back({"raw time past 32 bits at division 960",
                 cat({mthd(0, 1, 960), mtrk(body)}),
                 Song{},
                 {0, uint32_t(double(raw) * 0.5 + 0.5)}});
    return v;
}

TEST(SmfLongGaps, ExportStaysAValidFileAndEveryEventKeepsItsTime) {
    for (Shape& c : shapes()) {
        Song& s = c.song;
        if (c.file) {
            ASSERT_TRUE(import_smf(s, *c.file, {}).ok) << c.what;
        }
        const std::vector<Event> before = events_of(s);
        std::vector<uint32_t> times;
        for (const Event& e : before) times.push_back(e.time);
        EXPECT_EQ(times, c.times) << c.what;
        expect_ends_after_events(s, c.what);

        const Bytes out = write_smf(s, {});
        const Walk w = strict_walk(out);
        EXPECT_TRUE(w.ok) << c.what;
        EXPECT_LE(w.largest_delta, kMaxSmfDelta) << c.what;
        Song again;
        ASSERT_TRUE(import_smf(again, out, {}).ok) << c.what;
        EXPECT_TRUE(same_events(events_of(again), before)) << c.what;
        expect_ends_after_events(again, c.what);
    }
}

TEST(SmfLongGaps, ABridgedGapRestatesTheRunningStatus) {
    const Bytes out = write_smf(song_with_a_long_gap(), {});
    const Walk w = strict_walk(out);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.restated_after_text, 1u); // the note after the bridge
    // The gap exactly at the largest delta needs no bridge.
    Song s;
    s.patinfo[0].events = {
        {0x90, 0, 60, 1, 0}, {0x90, kMaxSmfDelta, 60, 0, 0}, {DATA_END, 0, 0, 0, 0}};
    normalise_track_end(s, 0);
    const Bytes exact = write_smf(s, {});
    EXPECT_EQ(strict_walk(exact).largest_delta, kMaxSmfDelta);
    const Bytes marker = hex("FF 01 00");
    EXPECT_EQ(std::search(exact.begin(), exact.end(), marker.begin(), marker.end()), exact.end());
}

TEST(SmfLongGaps, ALinkTrackPlayedOutPastTheLatestSongTimeIsRefused) {
    Song s;
    s.patinfo[0].events = {{0x90, 0, 60, 1, 0}, {DATA_END, 0x80000000u, 0, 0, 0}};
    s.trkinfo[1].mode = 2; // Link: pattern 1 twice
    s.trkinfo[1].links[0] = 1;
    s.trkinfo[1].links[1] = 1;
    EXPECT_TRUE(write_smf(s, {}).empty());
    const std::string path = fixtures::temp_path("link.mid");
    fixtures::write_file(path, hex("01 02 03"));
    const FileResult r = export_smf_file(s, path, {});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.first(), Msg::export_failed);
    EXPECT_EQ(fixtures::read_file(path), hex("01 02 03"));
    s.trkinfo[1].links[1] = 0; // once: within the limit
    EXPECT_TRUE(export_smf_file(s, path, {}).ok);
}

} // namespace

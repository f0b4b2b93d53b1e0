// The one check every edit test makes of the tracks it touched: time order, exactly one DATA_END
// and last, on the bar line at or after the last event (or the only event of an empty track), no
// processed mark left, at most the event limit, every system-exclusive event's chain valid.
#pragma once
#include "model/song.h"

#include <gtest/gtest.h>

namespace virella::editing::test {

inline ::testing::AssertionResult track_is_tidy(const Song& song, int track) {
    const std::vector<Event>& ev = song.patinfo[size_t(track)].events;
    auto fail = [&](const std::string& what) {
        return ::testing::AssertionFailure() << "track " << track + 1 << ": " << what;
    };
    if (ev.empty() || ev.back().status != DATA_END) return fail("does not end with DATA_END");
    if (ev.size() > kMaxEvents) return fail("holds more than the event limit");
    for (size_t i = 0; i < ev.size(); ++i) {
        if ((ev[i].status & 0x80) == 0) return fail("event " + std::to_string(i) + " is marked");
        if (i + 1 < ev.size() && ev[i].status == DATA_END)
            return fail("DATA_END at " + std::to_string(i) + " before the end");
        if (i > 0 && ev[i].time < ev[i - 1].time)
            return fail("event " + std::to_string(i) + " earlier than the one before");
        if (ev[i].status == SYSEX && !song.sysex.valid(sysex_handle(ev[i])))
            return fail("event " + std::to_string(i) + " holds no valid chain");
    }
    if (ev.size() >= 2) {
        const uint16_t res = song.songinfo.resolution;
        Bbt end = ticks_to_bbt(song.metermap, res, ev[ev.size() - 2].time);
        if (end.beat != 1 || end.tick != 0) end = Bbt{end.bar + 1, 1, 0};
        if (ev.back().time != bbt_to_ticks(song.metermap, res, end))
            return fail("the end is not on the bar line after the last event");
    }
    return ::testing::AssertionSuccess();
}

// Every track of the song.
inline ::testing::AssertionResult song_is_tidy(const Song& song) {
    for (int t = 0; t < kTracks; ++t)
        if (auto r = track_is_tidy(song, t); !r) return r;
    return ::testing::AssertionSuccess();
}

} // namespace virella::editing::test

// A song at 4/4 and 480 ticks per quarter with no track selected, the regions and the filter of
// an edit, and a compact text of a track's events for the operation tests.
#pragma once
#include "editing/operations.h"
#include "editing/track_ops.h"
#include "track_invariants.h"

#include <cstdio>
#include <string>
#include <vector>

namespace virella::editing::test {

inline Event ev(uint8_t status, uint32_t time, uint8_t d1 = 0, uint8_t d2 = 0) {
    return Event{status, time, d1, d2, 0};
}

// "90@120:60/90 ..." (status@time:data1/data2), DATA_END included.
inline std::string text(const std::vector<Event>& events) {
    std::string out;
    char buf[32];
    for (const Event& e : events) {
        std::snprintf(buf, sizeof buf, "%02X@%u:%u/%u ", e.status, unsigned(e.time), e.data1,
                      e.data2);
        out += buf;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

struct OpFixture {
    Song song;
    RegionList regions;
    EventFilter filter;

    OpFixture() {
        for (TrkInfo& t : song.trkinfo) t.selected = 0;
    }
    EditScope scope() const { return EditScope{regions, filter}; }
    // Fills the track and selects it.
    void set(int track, std::vector<Event> events) {
        song.patinfo[size_t(track)].events = std::move(events);
        song.trkinfo[size_t(track)].selected = 1;
    }
    std::string track(int t) const { return text(song.patinfo[size_t(t)].events); }
};

} // namespace virella::editing::test

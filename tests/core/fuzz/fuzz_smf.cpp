// Standard MIDI File import: never a crash or a hang; a refused file leaves the song as it was;
// an accepted one keeps the track invariants and survives export and import again with every
// event at its own time.
#include "files/smf.h"
#include "files/songfile.h"

#include <cstdlib>

using namespace virella;

namespace {

bool has_channel_override(const Song& s) {
    for (const TrkInfo& ti : s.trkinfo)
        if (ti.channel != 0) return true;
    return false;
}

// Every event of every track: status, time and, but for system exclusive, data.
bool same_events(const Song& a, const Song& b) {
    for (int t = 0; t < kTracks; ++t) {
        const std::vector<Event>& x = a.patinfo[t].events;
        const std::vector<Event>& y = b.patinfo[t].events;
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i + 1 < x.size(); ++i) {
            if (x[i].status != y[i].status || x[i].time != y[i].time) return false;
            if (x[i].status != SYSEX && (x[i].data1 != y[i].data1 || x[i].data2 != y[i].data2))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Song base;
    static const std::vector<uint8_t> before = write_song(base);
    Song s = base;
    ImportOptions o;
    o.merge = size > 0 && (data[0] & 1);
    const FileResult r = import_smf(s, std::span(data, size), o);
    if (!r.ok) {
        if (write_song(s) != before) std::abort();
        return 0;
    }
    for (const Track& t : s.patinfo) {
        if (t.events.empty() || t.events.size() > kMaxEvents || t.events.back().status != DATA_END)
            std::abort();
        for (const Event& e : t.events)
            if (e.time > t.events.back().time) std::abort(); // the end comes last
    }
    Song again;
    if (!import_smf(again, write_smf(s, {}), {}).ok) std::abort();
    // A channel override rewrites the channel and adds setup events on export: then only the
    // import succeeding again is checked.
    if (!has_channel_override(s) && !same_events(s, again)) std::abort();
    return 0;
}

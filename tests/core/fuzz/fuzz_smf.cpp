// Standard MIDI File import: never a crash or a hang; a refused file leaves the song as it was;
// an accepted one keeps the track invariants and survives export and import again.
#include "files/smf.h"
#include "files/songfile.h"

#include <cstdlib>

using namespace virella;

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
    for (const Track& t : s.patinfo)
        if (t.events.empty() || t.events.size() > kMaxEvents || t.events.back().status != DATA_END)
            std::abort();
    Song again;
    if (!import_smf(again, write_smf(s, {}), {}).ok) std::abort();
    return 0;
}

// Song file reader: never a crash or a hang; a refused file leaves the song as it was; what it
// accepts it writes back in a form that reads again to the same bytes.
#include "files/songfile.h"

#include <cstdlib>

using namespace virella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Song base;
    static const std::vector<uint8_t> before = write_song(base);
    Song s = base;
    if (!read_song(s, std::span(data, size)).ok) {
        if (write_song(s) != before) std::abort();
        return 0;
    }
    const std::vector<uint8_t> once = write_song(s);
    Song again;
    if (!read_song(again, once).ok || write_song(again) != once) std::abort();
    return 0;
}

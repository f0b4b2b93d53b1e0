// The older song format alone: never a crash or a hang, and a refusal changes nothing.
#include "files/songfile.h"

#include <cstdlib>

using namespace virella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Song base;
    static const std::vector<uint8_t> before = write_song(base);
    Song s = base;
    if (!read_old_song(s, std::span(data, size)).ok && write_song(s) != before) std::abort();
    return 0;
}

// The comments file: any bytes give a NUL-terminated text of at most 1024 characters.
#include "files/songfile.h"

#include <cstdlib>
#include <cstring>

using namespace virella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Song s;
    read_comments(s, std::span(data, size));
    const size_t n = std::min<size_t>(size, 1024);
    if (s.comments[1024] != 0) std::abort();
    if (n > 0 && std::memcmp(s.comments.data(), data, n) != 0) std::abort();
    return 0;
}

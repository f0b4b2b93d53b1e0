// Small fixtures for the core tests: MIDI bytes written as commented hex, chunk builders,
// songs with a bit of everything, and running a program with its standard error captured.
#pragma once
#include "model/song.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// "00 90 3C 64  # note on" -> bytes; '#' starts a comment to the end of the line.
Bytes hex(const std::string& text);
Bytes vlq(uint32_t v);
Bytes be32(uint32_t v);
Bytes cat(std::initializer_list<Bytes> parts);

Bytes mthd(uint16_t format, uint16_t ntracks, int16_t division);
Bytes chunk(const char* type, const Bytes& body);
inline Bytes mtrk(const Bytes& body) {
    return chunk("MTrk", body);
}
inline Bytes mtrk_of(const std::string& hex_body) {
    return mtrk(hex(hex_body));
}

// A song with notes, controllers, programs, pitch bends, system-exclusive data, two tempo
// changes, a meter change, names, bookmarks, comments and a time-code offset.
virella::Song rich_song();

// Writes bytes to a fresh file under the test's temporary directory and returns its path.
std::string temp_path(const std::string& name);
void write_file(const std::string& path, const Bytes& bytes);
Bytes read_file(const std::string& path);

struct RunResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};
// Runs argv[0] with the arguments, without a display in its environment.
RunResult run(const std::vector<std::string>& argv);
// /usr/bin/python3 when it has mido, else "" (the tests that need it are skipped).
std::string python_with_mido();
bool have_program(const std::string& name);

} // namespace fixtures

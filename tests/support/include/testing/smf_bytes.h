// Standard MIDI Files written byte by byte for tests and benchmarks: format 1, one chunk per
// track of (tick, message) pairs in tick order. A message is MIDI bytes, a meta event
// {0xFF, type, data...} or a system exclusive {0xF0, data..., 0xF7}; lengths and the end of
// each track are added.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace virella::test {

struct SmfEvent {
    uint32_t tick;
    std::vector<uint8_t> bytes;
};
std::vector<uint8_t> smf_bytes(uint16_t division, const std::vector<std::vector<SmfEvent>>& tracks);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace virella::test

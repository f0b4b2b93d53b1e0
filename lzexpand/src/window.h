// The LZSS window both ends of the format share.
#pragma once
#include <cstdint>

namespace lzexpand::detail {

constexpr int window_size = 4096;
constexpr int window_start = window_size - 16; // first write position; the window starts blank
constexpr uint8_t window_fill = 0x20;
constexpr int min_match = 3;
constexpr int max_match = 18; // four bits of length, plus min_match
constexpr uint8_t magic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};

} // namespace lzexpand::detail

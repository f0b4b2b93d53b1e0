// The SZDD compressed-file format ("file_.ex_" on distribution disks): a 14-byte header, then
// LZSS tokens over a 4096-byte window. Expanding a file that is not compressed copies it, as
// the file-expansion functions of the original system did.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lzexpand {

#pragma pack(push, 1)
struct SzddHeader {
    uint8_t magic[8];     // "SZDD" 0x88 0xF0 0x27 0x33
    uint8_t mode;         // 'A', the only compression mode
    uint8_t missing_char; // the last character of the original name, or 0 when unknown
    uint32_t length;      // expanded length in bytes, little-endian
};
#pragma pack(pop)
static_assert(sizeof(SzddHeader) == 14);
static_assert(offsetof(SzddHeader, mode) == 8);
static_assert(offsetof(SzddHeader, missing_char) == 9);
static_assert(offsetof(SzddHeader, length) == 10);

enum class Result {
    ok,
    cannot_read,   // the source cannot be opened or read
    truncated,     // the data end before the length the header gives
    corrupt,       // an unknown mode, data past the stated length, or an impossible length
    no_memory,     // no memory for the expanded data
    cannot_create, // the destination cannot be created
    cannot_write,  // writing the destination failed (disk full, ...)
};

// A short English text for a result, for logs and tools.
const char* result_text(Result result);

// True when data start with the SZDD magic.
bool is_compressed(std::span<const uint8_t> data);

// Expands SZDD data into out. Data without the magic are copied unchanged.
Result expand(std::span<const uint8_t> data, std::vector<uint8_t>& out);

// Compresses data into the SZDD format; missing_char is recorded in the header.
std::vector<uint8_t> compress(std::span<const uint8_t> data, char missing_char = 0);

// Expands the file source into dest with the given permission bits, and gives dest the source's
// modification time. dest is written beside itself and renamed into place, so that a failure
// leaves an existing dest as it was and no partial file behind.
Result expand_file(const std::string& source, const std::string& dest, unsigned mode = 0644);

// The name a file has on a distribution disk: its last character replaced by '_', or '_'
// appended when it ends in '.'.
std::string compressed_name(const std::string& name);

} // namespace lzexpand

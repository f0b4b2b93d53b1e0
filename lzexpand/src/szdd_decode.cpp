/*
 * Expands data in the SZDD format into a byte vector and passes other data through unchanged. The
 * entry point tests the magic bytes, checks the header and hands the rest to the decoder, which
 * rebuilds the output from literal bytes and from copies out of a ring window holding the last
 * 4096 bytes written. Failures, running out of memory included, come back as Result values, and
 * the output may then hold a partial expansion.
 */
#include "lzexpand/lzexpand.h"
#include "window.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace lzexpand {

using namespace detail;

namespace {

// Reads bytes from the token stream; running out is remembered rather than thrown.
class Input {
  public:
    explicit Input(std::span<const uint8_t> data) : data_(data) {}
    bool has(size_t n) const { return data_.size() - at_ >= n; }
    // Does not check bounds itself; the caller asks has() first.
    uint8_t next() { return data_[at_++]; }
    bool at_end() const { return at_ == data_.size(); }

  private:
    std::span<const uint8_t> data_;
    size_t at_ = 0;
};

// A flag byte can cover eight tokens of at most 18 bytes in 17 input bytes.
constexpr uint64_t max_ratio = 9;

Result decode(std::span<const uint8_t> tokens, uint32_t length, std::vector<uint8_t>& out) {
    // Refuses a length the tokens could not produce before any memory is reserved for it: 17 bytes
    // yield at most 8 * 18 = 144, and the bound allows 17 * 9 + 18 = 171.
    if (uint64_t(length) > uint64_t(tokens.size()) * max_ratio + max_match) return Result::corrupt;
    try {
        out.clear();
        out.reserve(length);
    } catch (const std::bad_alloc&) {
        return Result::no_memory;
    }
    std::array<uint8_t, window_size> window;
    window.fill(window_fill);
    int pos = window_start;
    Input in(tokens);
    auto put = [&](uint8_t byte) {
        window[pos] = byte;
        // The window size is a power of two, so the mask wraps 4095 + 1 to 0.
        pos = (pos + 1) & (window_size - 1);
        out.push_back(byte);
    };
    while (out.size() < length) {
        if (!in.has(1)) return Result::truncated;
        const uint8_t flags = in.next();
        // Flags are used from the lowest bit up; the size test ends the last group early when it
        // holds fewer than eight tokens.
        for (int bit = 0; bit < 8 && out.size() < length; ++bit) {
            if (flags & (1 << bit)) {
                if (!in.has(1)) return Result::truncated;
                put(in.next());
                continue;
            }
            if (!in.has(2)) return Result::truncated;
            const uint8_t lo = in.next(), hi = in.next();
            // Twelve bits of window slot and four of length: lo 0xF0 with hi 0xF2 gives slot 0xFF0
            // (4080) and count 2 + 3 = 5.
            int from = lo | ((hi & 0xF0) << 4);
            const int count = (hi & 0x0F) + min_match;
            if (out.size() + count > length) return Result::corrupt;
            for (int i = 0; i < count; ++i) {
                // Copied byte by byte because source and destination may overlap: a source one
                // slot behind repeats the last byte count times.
                put(window[from]);
                from = (from + 1) & (window_size - 1);
            }
        }
    }
    // What follows the last token belongs to no file: the header's length is wrong.
    return in.at_end() ? Result::ok : Result::corrupt;
}

} // namespace

const char* result_text(Result result) {
    switch (result) {
    case Result::ok:
        return "expanded";
    case Result::cannot_read:
        return "the source cannot be read";
    case Result::truncated:
        return "the compressed data end early";
    case Result::corrupt:
        return "the compressed data are damaged";
    case Result::no_memory:
        return "not enough memory";
    case Result::cannot_create:
        return "the destination cannot be created";
    case Result::cannot_write:
        return "the destination cannot be written";
    }
    return "unknown result";
}

bool is_compressed(std::span<const uint8_t> data) {
    return data.size() >= sizeof magic && std::memcmp(data.data(), magic, sizeof magic) == 0;
}

Result expand(std::span<const uint8_t> data, std::vector<uint8_t>& out) {
    if (!is_compressed(data)) {
        try {
            out.assign(data.begin(), data.end());
        } catch (const std::bad_alloc&) {
            return Result::no_memory;
        }
        return Result::ok;
    }
    if (data.size() < sizeof(SzddHeader)) return Result::truncated;
    SzddHeader header;
    std::memcpy(&header, data.data(), sizeof header);
    if (header.mode != 'A') return Result::corrupt;
    const uint8_t* l = data.data() + offsetof(SzddHeader, length);
    // Little-endian whatever the host: 00 10 00 00 is 4096. Widening first keeps the shift by 24
    // out of the sign bit of int.
    const uint32_t length =
        uint32_t(l[0]) | uint32_t(l[1]) << 8 | uint32_t(l[2]) << 16 | uint32_t(l[3]) << 24;
    return decode(data.subspan(sizeof header), length, out);
}

// Replaces the last character by an underscore, so readme.txt becomes readme.tx_; a trailing dot
// is kept, so "a." becomes "a._".
std::string compressed_name(const std::string& name) {
    if (name.empty()) return "_";
    if (name.back() == '.') return name + "_";
    return name.substr(0, name.size() - 1) + "_";
}

} // namespace lzexpand

/*
 * Compresses bytes into the SZDD format: a header, then groups of one flag byte and up to eight
 * tokens. At each position the matcher looks for an earlier run to refer to; the position is then
 * written as a literal or a match and entered into the matcher's hash chains.
 */
#include "lzexpand/lzexpand.h"
#include "window.h"

#include <algorithm>
#include <cstring>

namespace lzexpand {

using namespace detail;

namespace {

// One short of the window size, so a match does not start in the slot that is written next.
constexpr int max_distance = window_size - 1;
constexpr int hash_bits = 13;
constexpr int chain_limit = 128; // candidates tried per position: good ratio, bounded time

uint32_t hash3(const uint8_t* p) {
    // Different triples may share a value; find compares the bytes themselves, so that costs time
    // but not correctness. 'a', 'b', 'c' hash to 0x0823.
    return ((uint32_t(p[0]) << 10) ^ (uint32_t(p[1]) << 5) ^ p[2]) & ((1u << hash_bits) - 1);
}

// Greedy LZSS over the data already written: for each position the longest earlier match in
// reach, found through chains of positions sharing a three-byte hash.
class Matcher {
  public:
    explicit Matcher(std::span<const uint8_t> data)
        : data_(data), head_(size_t(1) << hash_bits, -1), prev_(data.size(), -1) {}

    // Length and start of the longest match for position i (length 0 when none).
    std::pair<int, long> find(long i) const {
        // Fewer than three bytes left can be neither hashed nor matched. Position i must not be
        // inserted yet, or it would match itself at distance 0.
        if (i + min_match > long(data_.size())) return {0, 0};
        const long limit = std::min<long>(max_match, long(data_.size()) - i);
        int best = 0;
        long best_at = 0;
        long j = head_[hash3(&data_[i])];
        for (int tries = 0; j >= 0 && i - j <= max_distance && tries < chain_limit; ++tries) {
            int n = 0;
            while (n < limit && data_[j + n] == data_[i + n]) ++n;
            // Chains run from newest to oldest, so the strict comparison keeps the nearest of
            // equally long matches. A run may reach past i: in "aaaaaa" position 1 matches
            // position 0 for 5 bytes.
            if (n > best) best = n, best_at = j;
            if (best == limit) break;
            j = prev_[j];
        }
        return best >= min_match ? std::pair{best, best_at} : std::pair{0, 0L};
    }

    void insert(long i) {
        if (i + min_match > long(data_.size())) return;
        const uint32_t h = hash3(&data_[i]);
        prev_[i] = head_[h];
        head_[h] = i;
    }

  private:
    std::span<const uint8_t> data_;
    std::vector<long> head_, prev_;
};

} // namespace

std::vector<uint8_t> compress(std::span<const uint8_t> data, char missing_char) {
    std::vector<uint8_t> out(sizeof(SzddHeader));
    std::memcpy(out.data(), magic, sizeof magic);
    out[8] = 'A';
    out[9] = uint8_t(missing_char);
    const uint32_t length = uint32_t(data.size());
    for (int b = 0; b < 4; ++b) out[10 + b] = uint8_t(length >> (8 * b));

    Matcher matcher(data);
    size_t flag_at = 0;
    int bit = 8;
    long i = 0;
    while (i < long(data.size())) {
        if (bit == 8) {
            // Kept as an index, since later push_back calls may move the buffer.
            flag_at = out.size();
            out.push_back(0);
            bit = 0;
        }
        const auto [n, at] = matcher.find(i);
        if (n == 0) {
            out[flag_at] |= uint8_t(1 << bit);
            out.push_back(data[i]);
            matcher.insert(i++);
        } else {
            // Input index at lies in window slot 4080 + at, wrapped. For at 0 and n 5 the slot is
            // 0xFF0 and the bytes are F0 F2.
            const int slot = int((window_start + at) & (window_size - 1));
            out.push_back(uint8_t(slot & 0xFF));
            out.push_back(uint8_t(((slot >> 4) & 0xF0) | (n - min_match)));
            // Positions inside the match are entered too, so later matches can start there.
            for (int k = 0; k < n; ++k) matcher.insert(i++);
        }
        ++bit;
    }
    return out;
}

} // namespace lzexpand

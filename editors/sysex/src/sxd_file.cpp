/*
 * Turns a message into hexadecimal text and back. Writing runs through the blocks in order without
 * marking their borders, so blocks of 3 and 5 bytes come back as one of 8. Reading splits the text
 * at white space, converts each word and gathers the data bytes into blocks for SysexData; the
 * first bad word ends it with an error, that word's offset and no data.
 */
#include "sysex/sxd_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace virella::sysex {

std::string write_sxd(const SysexData& data) {
    std::string out = "F0 ";
    // The exact size: for 16 data bytes, 3 + 48 + 1 line feed + 3 = 55 characters.
    out.reserve(3 + size_t(data.length()) * 3 + data.length() / 16 + 3);
    uint32_t i = 0;
    char text[4];
    for (const auto& block : data.blocks())
        for (uint8_t v : block) {
            // i counts across blocks. The first break comes before byte 15, since F0 already takes
            // one of the 16 places in the first line.
            if (i % 16 == 15) out += '\n';
            std::snprintf(text, sizeof text, "%02x ", v);
            out += text;
            ++i;
        }
    out += " F7";
    return out;
}

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A word's value, capped at 0x100 (every value from 0x80 up means the same); nothing when the
// word is not a hexadecimal number.
std::optional<unsigned> hex_value(std::string_view word) {
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
        word.remove_prefix(2);
    if (word.empty()) return std::nullopt;
    unsigned v = 0;
    for (char c : word) {
        const int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        // Once past 0xFF the value stays at 0x100, so a long word cannot overflow, yet its
        // remaining characters are still checked as digits.
        v = v >= 0x100 ? 0x100 : v * 16 + unsigned(d);
    }
    return v > 0x100 ? 0x100 : v;
}

SxdRead refusal(SxdError error, size_t where) {
    SxdRead r;
    r.error = error;
    r.where = where;
    return r;
}

} // namespace

SxdRead read_sxd(std::string_view text, uint32_t max_bytes) {
    std::vector<std::vector<uint8_t>> blocks;
    bool open = false; // the last block still takes bytes
    bool first = true;
    uint64_t total = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        if (i >= text.size()) break;
        const size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        const std::optional<unsigned> v = hex_value(text.substr(start, i - start));
        if (!v) return refusal(SxdError::not_a_number, start);
        if (first) {
            if (*v != 0xF0) return refusal(SxdError::no_start, start);
            first = false;
            continue;
        }
        if (*v >= 0x80) {
            open = false;
            continue;
        }
        // Only data bytes count, and exactly the limit still passes. A caller can lower the limit
        // but not raise it above kMaxBytes.
        if (++total > std::min(max_bytes, kMaxBytes)) return refusal(SxdError::too_long, start);
        // A block starts only when a byte needs it, so none is empty: "F0 01 02 F7 03 F7" gives
        // {01 02} and {03}. With open false, back() is not reached on an empty list.
        if (!open || blocks.back().size() >= kBlockBytes) {
            blocks.emplace_back();
            blocks.back().reserve(kBlockBytes);
            open = true;
        }
        blocks.back().push_back(uint8_t(*v));
    }
    if (first) return refusal(SxdError::no_start, 0);
    SxdRead r;
    r.data = SysexData::from_blocks(blocks);
    return r;
}

} // namespace virella::sysex

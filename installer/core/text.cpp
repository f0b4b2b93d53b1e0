/*
 * Trims, splits, compares and converts the short texts of a script byte by byte, without keeping
 * any state. trim returns a view into its argument, so the caller's text must outlive the result.
 */
#include "text.h"

#include <cctype>

namespace installer::text {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return true;
}

// Returns at least one field: an empty text gives one empty field, and "a,,b" gives three.
std::vector<std::string> split_fields(std::string_view s) {
    std::vector<std::string> out;
    for (;;) {
        const size_t comma = s.find(',');
        out.emplace_back(trim(s.substr(0, comma)));
        if (comma == std::string_view::npos) return out;
        s.remove_prefix(comma + 1);
    }
}

long read_number(std::string_view s) {
    long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        // Once n is above 100000000, further digits are ignored: "12345678901" gives 123456789.
        n = n > 100000000 ? n : n * 10 + (c - '0');
    }
    return n;
}

bool valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const uint8_t c = uint8_t(s[i]);
        const int extra = c < 0x80         ? 0
                          : (c >> 5) == 6  ? 1
                          : (c >> 4) == 14 ? 2
                          : (c >> 3) == 30 ? 3
                                           : -1;
        // For a single byte the bound is size + 1, so it passes; a longer sequence must have its
        // last byte inside s.
        if (extra < 0 || i + size_t(extra) >= s.size() + (extra == 0 ? 1 : 0)) return false;
        for (int k = 1; k <= extra; ++k)
            if ((uint8_t(s[i + k]) >> 6) != 2) return false;
        i += size_t(extra) + 1;
    }
    return true;
}

std::string latin1_to_utf8(std::string_view s) {
    std::string out;
    for (char ch : s) {
        const uint8_t c = uint8_t(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // 0xE9 becomes 0xC3 0xA9: the top two bits go into the first byte, the low six into
            // the second.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool has_control(std::string_view s) {
    for (char c : s)
        if ((uint8_t(c) < 0x20 && c != '\t') || c == 0x7F) return true;
    return false;
}

} // namespace installer::text

/*
 * Converts and checks the three numbers of a driver's line. Reading and writing the line goes
 * straight to the layouts functions; text typed by a user is checked here, one field at a time,
 * through a shared range-checked parser.
 */
#include "port_values.h"

#include <cctype>
#include <cstdio>

namespace pxports {

namespace {

// One whole number in the given base within [low, high], blanks around it allowed.
std::optional<long> whole_number(const std::string& text, int base, long low, long high) {
    size_t i = 0, end = text.size();
    while (i < end && std::isblank(static_cast<unsigned char>(text[i]))) ++i;
    while (end > i && std::isblank(static_cast<unsigned char>(text[end - 1]))) --end;
    bool negative = false;
    // Only a decimal field may carry a sign; in base 16 a '+' or '-' stays in the text and is
    // refused below as a non-digit.
    if (base == 10 && i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Refuses blank text and a lone sign. At most six digits, leading zeros counted, keep v far
    // from overflowing a long.
    if (i == end || end - i > 6) return std::nullopt;
    long v = 0;
    for (; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int digit = std::isdigit(c)                  ? c - '0'
                          : base == 16 && std::isxdigit(c) ? std::tolower(c) - 'a' + 10
                                                           : -1;
        if (digit < 0) return std::nullopt;
        // "2F0" in base 16 takes v through 2, then 2 * 16 + 15 = 47, then 47 * 16 + 0 = 752.
        v = v * base + digit;
    }
    if (negative) v = -v;
    if (v < low || v > high) return std::nullopt;
    return v;
}

} // namespace

void split_port_text(const std::string& text, std::string (&fields)[3], std::string& name) {
    layouts::split_ports_line(text, fields, name);
}

PortValues parse_port_values(const std::string& text, std::string* name) {
    return layouts::read_ports_line(text, name);
}

std::string format_port_line(const PortValues& values) {
    return layouts::format_ports_line(values);
}

std::optional<PortValues> check_setup_texts(const std::string& interrupt, const std::string& port,
                                            const std::string& extra, std::string& why) {
    const auto i = whole_number(interrupt, 10, -32768, 32767);
    if (!i) {
        why = "The Interface Interrupt Number must be a decimal number.";
        return std::nullopt;
    }
    const auto p = whole_number(port, 16, 0, 0xFFFF);
    if (!p) {
        why = "The Interface Port Address must be a hexadecimal number from 0 to FFFF.";
        return std::nullopt;
    }
    const auto e = whole_number(extra, 10, -32768, 32767);
    if (!e) {
        why = "The Extra Port Parameter must be a decimal number.";
        return std::nullopt;
    }
    // The ranges checked above make these narrowing casts lossless.
    return PortValues{int16_t(*i), uint16_t(*p), int16_t(*e)};
}

} // namespace pxports

#include "port_values.h"

#include <cctype>
#include <cstdio>

namespace pxports {

namespace {

bool is_delimiter(char c) {
    return c == ',' || c == ' ';
}

int16_t read_decimal(const std::string& t) {
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    uint32_t v = 0;
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i)
        v = (v * 10 + uint32_t(t[i] - '0')) & 0xFFFF;
    return int16_t(negative ? -int32_t(v) : int32_t(v));
}

uint16_t read_hex(const std::string& t) {
    size_t i = 0;
    while (i < t.size() && !std::isxdigit(static_cast<unsigned char>(t[i]))) ++i;
    uint32_t v = 0;
    for (; i < t.size() && std::isxdigit(static_cast<unsigned char>(t[i])); ++i) {
        const char c = char(std::tolower(static_cast<unsigned char>(t[i])));
        v = ((v << 4) | uint32_t(c <= '9' ? c - '0' : c - 'a' + 10)) & 0xFFFF;
    }
    return uint16_t(v);
}

// One whole number in the given base within [low, high], blanks around it allowed.
std::optional<long> whole_number(const std::string& text, int base, long low, long high) {
    size_t i = 0, end = text.size();
    while (i < end && std::isblank(static_cast<unsigned char>(text[i]))) ++i;
    while (end > i && std::isblank(static_cast<unsigned char>(text[end - 1]))) --end;
    bool negative = false;
    if (base == 10 && i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == end || end - i > 6) return std::nullopt;
    long v = 0;
    for (; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int digit = std::isdigit(c)                  ? c - '0'
                          : base == 16 && std::isxdigit(c) ? std::tolower(c) - 'a' + 10
                                                           : -1;
        if (digit < 0) return std::nullopt;
        v = v * base + digit;
    }
    if (negative) v = -v;
    if (v < low || v > high) return std::nullopt;
    return v;
}

} // namespace

void split_port_text(const std::string& text, std::string (&fields)[3], std::string& name) {
    size_t i = 0;
    int count = 0;
    for (std::string& f : fields) f.clear();
    while (count < 3) {
        while (i < text.size() && is_delimiter(text[i])) ++i;
        if (i == text.size()) break;
        const size_t start = i;
        while (i < text.size() && !is_delimiter(text[i])) ++i;
        fields[count++] = text.substr(start, i - start);
    }
    // i stands on the delimiter that ended the third field, or at the end.
    name = count == 3 && i < text.size() ? text.substr(i + 1, 39) : std::string();
}

PortValues parse_port_values(const std::string& text, std::string* name) {
    std::string fields[3], rest;
    split_port_text(text, fields, rest);
    PortValues v{read_decimal(fields[0]), read_hex(fields[1]), read_decimal(fields[2])};
    if (name) *name = rest;
    return v;
}

std::string format_port_line(const PortValues& values) {
    char line[32];
    std::snprintf(line, sizeof line, "%d, %X, %d", values.interrupt, values.port, values.extra);
    return line;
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
    return PortValues{int16_t(*i), uint16_t(*p), int16_t(*e)};
}

} // namespace pxports

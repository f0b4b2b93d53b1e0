// A driver's line of "MIDIPlx.Ports": "%d, %X, %d" (interrupt, port address, extra parameter),
// optionally followed by a display name, as the port installer writes it and the manager reads
// it. The one reader and writer of the line, so both ends use the same radix for each field.
#pragma once
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

namespace layouts {

struct PortsLine {
    int16_t interrupt = 0;
    uint16_t port = 0;
    int16_t extra = 0;
    bool operator==(const PortsLine&) const = default;
};

namespace ports_line_detail {

inline bool is_delimiter(char c) {
    return c == ',' || c == ' ';
}

inline int16_t read_decimal(const std::string& t) {
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    uint32_t v = 0;
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i)
        v = (v * 10 + uint32_t(t[i] - '0')) & 0xFFFF;
    return int16_t(negative ? -int32_t(v) : int32_t(v));
}

inline uint16_t read_hex(const std::string& t) {
    size_t i = 0;
    while (i < t.size() && !std::isxdigit(static_cast<unsigned char>(t[i]))) ++i;
    uint32_t v = 0;
    for (; i < t.size() && std::isxdigit(static_cast<unsigned char>(t[i])); ++i) {
        const char c = char(std::tolower(static_cast<unsigned char>(t[i])));
        v = ((v << 4) | uint32_t(c <= '9' ? c - '0' : c - 'a' + 10)) & 0xFFFF;
    }
    return uint16_t(v);
}

} // namespace ports_line_detail

// The three number fields (split at commas and spaces; missing ones empty) and the display
// name: the text after the one delimiter that ends the third field, up to 39 characters.
inline void split_ports_line(const std::string& text, std::string (&fields)[3], std::string& name) {
    size_t i = 0;
    int count = 0;
    for (std::string& f : fields) f.clear();
    while (count < 3) {
        while (i < text.size() && ports_line_detail::is_delimiter(text[i])) ++i;
        if (i == text.size()) break;
        const size_t start = i;
        while (i < text.size() && !ports_line_detail::is_delimiter(text[i])) ++i;
        fields[count++] = text.substr(start, i - start);
    }
    name = count == 3 && i < text.size() ? text.substr(i + 1, 39) : std::string();
}

// The first and third field decimal, the second hexadecimal; a missing field reads 0.
inline PortsLine read_ports_line(const std::string& text, std::string* name = nullptr) {
    std::string fields[3], rest;
    split_ports_line(text, fields, rest);
    if (name) *name = rest;
    return PortsLine{ports_line_detail::read_decimal(fields[0]),
                     ports_line_detail::read_hex(fields[1]),
                     ports_line_detail::read_decimal(fields[2])};
}

inline std::string format_ports_line(const PortsLine& v) {
    char line[32];
    std::snprintf(line, sizeof line, "%d, %X, %d", v.interrupt, v.port, v.extra);
    return line;
}

} // namespace layouts

#include "ini_text.h"

#include <cctype>

namespace platform::detail {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool header_name(std::string_view line, std::string_view& name) {
    line = trim(line);
    if (line.size() < 2 || line.front() != '[') return false;
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return false;
    name = trim(line.substr(1, close - 1));
    return true;
}

// A key line: "key=value", not a comment. Values lose surrounding blanks and one matching
// pair of quotes.
bool key_line(std::string_view line, std::string_view& key, std::string_view* value = nullptr) {
    line = trim(line);
    if (line.empty() || line.front() == ';') return false;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(line.substr(0, eq));
    if (key.empty()) return false;
    if (value) {
        std::string_view v = trim(line.substr(eq + 1));
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        *value = v;
    }
    return true;
}

} // namespace

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

IniText::IniText(const std::string& content) {
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            eol_ = "\r\n"; // keep a file copied from DOS in its own line ends
        }
        lines_.push_back(std::move(line));
        start = end + 1;
    }
}

std::string IniText::str() const {
    std::string out;
    for (const std::string& line : lines_) out += line + eol_;
    return out;
}

int IniText::find_section(std::string_view name) const {
    std::string_view n;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (header_name(lines_[i], n) && equal_nocase(n, name)) return int(i);
    return -1;
}

int IniText::section_end(int header) const {
    std::string_view n;
    int i = header + 1;
    while (i < int(lines_.size()) && !header_name(lines_[i], n)) ++i;
    return i;
}

int IniText::find_key(int header, std::string_view key) const {
    std::string_view k;
    for (int i = header + 1, end = section_end(header); i < end; ++i)
        if (key_line(lines_[i], k) && equal_nocase(k, key)) return i;
    return -1;
}

std::vector<std::string> IniText::section_names() const {
    std::vector<std::string> names;
    std::string_view n;
    for (const std::string& line : lines_) {
        if (!header_name(line, n)) continue;
        bool seen = false;
        for (const std::string& s : names) seen = seen || equal_nocase(s, n);
        if (!seen) names.emplace_back(n);
    }
    return names;
}

std::optional<std::vector<std::string>> IniText::key_names(std::string_view section) const {
    const int h = find_section(section);
    if (h < 0) return std::nullopt;
    std::vector<std::string> keys;
    std::string_view k;
    for (int i = h + 1, end = section_end(h); i < end; ++i) {
        if (!key_line(lines_[i], k)) continue;
        bool seen = false;
        for (const std::string& s : keys) seen = seen || equal_nocase(s, k);
        if (!seen) keys.emplace_back(k);
    }
    return keys;
}

std::optional<std::string> IniText::value(std::string_view section, std::string_view key) const {
    const int h = find_section(section);
    if (h < 0) return std::nullopt;
    const int i = find_key(h, key);
    if (i < 0) return std::nullopt;
    std::string_view k, v;
    key_line(lines_[i], k, &v);
    return std::string(v);
}

void IniText::set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string line = std::string(key) + "=" + std::string(value);
    const int h = find_section(section);
    if (h < 0) {
        if (!lines_.empty() && !trim(lines_.back()).empty()) lines_.emplace_back();
        std::string header(1, '[');
        header.append(section).push_back(']');
        lines_.push_back(std::move(header));
        lines_.push_back(line);
        return;
    }
    const int i = find_key(h, key);
    if (i >= 0) {
        std::string_view k;
        key_line(lines_[i], k);
        lines_[i] = std::string(k) + "=" + std::string(value); // keeps the stored spelling
        return;
    }
    int at = section_end(h); // after the section's last non-blank line
    while (at > h + 1 && trim(lines_[at - 1]).empty()) --at;
    lines_.insert(lines_.begin() + at, line);
}

bool IniText::remove_key(std::string_view section, std::string_view key) {
    const int h = find_section(section);
    if (h < 0) return false;
    const int i = find_key(h, key);
    if (i < 0) return false;
    lines_.erase(lines_.begin() + i);
    return true;
}

bool IniText::remove_section(std::string_view section) {
    const int h = find_section(section);
    if (h < 0) return false;
    lines_.erase(lines_.begin() + h, lines_.begin() + section_end(h));
    return true;
}

} // namespace platform::detail

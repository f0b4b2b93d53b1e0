#include "instruments/bank_methods.h"

#include <cctype>

namespace virella {

namespace {

bool all_digits(const std::string& w, bool hex) {
    if (w.empty()) return false;
    for (char c : w)
        if (!(hex ? std::isxdigit(static_cast<unsigned char>(c))
                  : std::isdigit(static_cast<unsigned char>(c))))
            return false;
    return true;
}

} // namespace

// Walks the words as the sender reads them (upper case, split at blanks and commas, the radix
// switched by HEX and DEC), so that a word is judged in the radix it will be read in.
std::optional<std::string> macro_fault(std::string_view macro) {
    bool hex = false;
    std::string word;
    auto judge = [&](std::string w) -> std::optional<std::string> {
        if (w == "HEX")
            hex = true;
        else if (w == "DEC")
            hex = false;
        else if (w == "CH" || w == "HH" || w == "LL") {
        } else if (!all_digits(w, hex) || w.size() > 4 ||
                   std::stol(w, nullptr, hex ? 16 : 10) > 255)
            return w;
        return std::nullopt;
    };
    for (size_t i = 0; i <= macro.size(); ++i) {
        const char c = i < macro.size() ? macro[i] : ' ';
        if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
            if (!word.empty())
                if (auto bad = judge(word)) return bad;
            word.clear();
        } else {
            word.push_back(char(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    return std::nullopt;
}

} // namespace virella

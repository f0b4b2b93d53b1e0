#include "notes/note_names.h"

#include <cctype>

namespace virella {

namespace {

constexpr const char* kSharps[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                     "F#", "G",  "G#", "A",  "A#", "B"};
constexpr const char* kFlats[12] = {"C",  "Db", "D",  "Eb", "E",  "F",
                                    "Gb", "G",  "Ab", "A",  "Bb", "B"};

bool flat_key(int key) {
    return key >= 8;
}

// The spelling a key uses for a pitch class in place of its plain name, or nullptr.
const char* replacement(int key, int pitch_class) {
    if ((key == 6 || key == 7) && pitch_class == 5) return "E#";
    if (key == 7 && pitch_class == 0) return "B#";
    if ((key == 13 || key == 14) && pitch_class == 11) return "Cb";
    if (key == 14 && pitch_class == 4) return "Fb";
    return nullptr;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

void NoteNames::set_key(int key) {
    key_ = key >= 0 && key < kKeyCount ? key : 0;
    const char* const* plain = flat_key(key_) ? kFlats : kSharps;
    for (int n = 0; n < kNoteNameCount; ++n) {
        const int pc = n % 12;
        const std::string octave = std::to_string(n / 12 - 2);
        const char* spelled = replacement(key_, pc);
        // The "?" names above 127 keep their plain spelling except where a key respells the
        // pitch class with an octave number (Cb8 for 131 in the keys that spell B as Cb).
        if (spelled && (n < 128 || pc == 11))
            names_[size_t(n)] = std::string(spelled) + octave;
        else if (n < 128)
            names_[size_t(n)] = std::string(plain[pc]) + octave;
        else
            names_[size_t(n)] = std::string(plain[pc]) + "?";
    }
}

const std::string& NoteNames::name(int number) const {
    static const std::string none;
    return number >= 0 && number < kNoteNameCount ? names_[size_t(number)] : none;
}

std::optional<int> NoteNames::number_of(std::string_view text, int last) const {
    if (last >= kNoteNameCount) last = kNoteNameCount - 1;
    for (int n = 0; n <= last; ++n)
        if (same_ignoring_case(names_[size_t(n)], text)) return n;
    return std::nullopt;
}

} // namespace virella

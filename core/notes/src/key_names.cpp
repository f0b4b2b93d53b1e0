#include "notes/note_names.h"

namespace virella {

namespace {
// The seventh sharp key's relative minor is D# minor (six sharps): F# major shares it.
constexpr std::string_view kKeyNames[kKeyCount] = {
    "C Major / A minor",   "G Major / E minor",   "D Major / B minor",   "A Major / F# minor",
    "E Major / C# minor",  "B Major / G# minor",  "F# Major / D# minor", "C# Major / A# minor",
    "F Major / D minor",   "Bb Major / G minor",  "Eb Major / C minor",  "Ab Major / F minor",
    "Db Major / Bb minor", "Gb Major / Eb minor", "Cb Major / Ab minor",
};
} // namespace

std::string_view key_name(int key) {
    return key >= 0 && key < kKeyCount ? kKeyNames[key] : std::string_view{};
}

} // namespace virella

// The score's own messages: the box a line too long for its resolution shows, and the internal
// consistency checks reported through the program's internal-error box.
#pragma once
#include <string>
#include <string_view>

namespace virella::score {

// String 88, shown in an error box captioned with the program's name; the line stays empty.
inline constexpr int kTooManySlotsMessage = 88;
inline constexpr std::string_view kTooManySlotsText =
    "Cannot display the measure at this resolution. Select a larger resolution or set the meter "
    "to fewer beats.";

// What an internal check reports: the expression, the source name and the line.
struct InternalError {
    std::string_view expression;
    std::string_view file;
    int line = 0;
};
inline constexpr InternalError kZeroResolution{"resolution", "staff", 369};
inline constexpr InternalError kUnknownRestType{"type", "rest", 64};

// "Exp: %s FILE: %s, LINE: %d"
std::string internal_error_text(const InternalError& e);

enum class LineError : uint8_t {
    none,
    too_many_slots,   // string 88
    zero_resolution,  // kZeroResolution
    unknown_rest_type // kUnknownRestType
};

// The text the line's error shows: string 88 or the internal-error text; empty for none.
std::string line_error_text(LineError e);

} // namespace virella::score

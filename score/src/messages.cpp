/*
 * Turns a line's error code into the text shown for it: nothing for no error, a fixed sentence for
 * too many slots, and for the internal errors a line naming expression, file and line number.
 */
#include "score/messages.h"

#include <cstdio>

namespace virella::score {

std::string internal_error_text(const InternalError& e) {
    const std::string exp(e.expression), file(e.file);
    const int n =
        std::snprintf(nullptr, 0, "Exp: %s FILE: %s, LINE: %d", exp.c_str(), file.c_str(), e.line);
    std::string text(size_t(n) + 1, '\0');
    // The first call only measures; the extra byte takes the terminator, which the resize drops
    // again.
    std::snprintf(text.data(), text.size(), "Exp: %s FILE: %s, LINE: %d", exp.c_str(), file.c_str(),
                  e.line);
    text.resize(size_t(n));
    return text;
}

std::string line_error_text(LineError e) {
    switch (e) {
    case LineError::none:
        return {};
    case LineError::too_many_slots:
        return std::string(kTooManySlotsText);
    case LineError::zero_resolution:
        return internal_error_text(kZeroResolution);
    case LineError::unknown_rest_type:
        return internal_error_text(kUnknownRestType);
    }
    return {};
}

} // namespace virella::score

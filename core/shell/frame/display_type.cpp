/*
 * Maps a screen size to a display type by finding the row whose height and width ranges both
 * contain it; a forced number picks the row by its type instead.
 */
#include "display_type.h"

#include <cstdlib>

namespace virella {

namespace {
struct Row {
    int type, min_h, max_h, min_w, max_w;
    std::string_view set;
    int transport;
};
// Tested in this order; the last row has no upper bounds.
constexpr Row kRows[] = {
    {1, 340, 420, 630, 650, "EGA", 25},         {2, 421, 529, 630, 650, "VGA", 36},
    {4, 530, 550, 710, 730, "VGA", 36},         {3, 338, 358, 710, 730, "EGA", 25},
    {5, 590, 1 << 30, 790, 1 << 30, "600", 44},
};
} // namespace

// A 640 by 480 screen falls in the second row and gives type 2.
DisplayType classify_screen(int width, int height) {
    for (const Row& r : kRows)
        if (height >= r.min_h && height <= r.max_h && width >= r.min_w && width <= r.max_w)
            return {r.type, r.set, r.transport};
    return {};
}

DisplayType display_type_for(int width, int height, const char* forced) {
    // A forced value does not fall back to the screen size: "9", or text that atoi() reads as 0,
    // matches no row and gives type 0.
    if (forced && *forced) {
        const int t = std::atoi(forced);
        for (const Row& r : kRows)
            if (r.type == t) return {r.type, r.set, r.transport};
        return {};
    }
    return classify_screen(width, height);
}

} // namespace virella

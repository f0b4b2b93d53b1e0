/*
 * Turns the text units, client height and scroll offset into rectangles and text corners, without
 * touching a widget.
 */
#include "faders_layout.h"

#include <algorithm>

namespace virella {

FadersLayout layout_faders(int c, int l, int client_height, int bar_width, int offset) {
    FadersLayout g;
    g.controller_combo = QRect(c - offset, 0, 23 * c, l + 6);
    g.port_combo = QRect(24 * c - offset, 0, 26 * c, l + 6);
    const int top = l * 7 / 2;
    // At l = 16 a client under 88 pixels gives height 0, not a negative one.
    const int height = std::max(0, client_height - l * 11 / 2);
    for (int i = 0; i < 16; ++i) {
        const int x = (4 * i + 1) * c - offset;
        g.faders[size_t(i)] = QRect(x, top, bar_width, height);
        g.number_at[size_t(i)] = QPoint(x, l * 5 / 2);
        g.value_at[size_t(i)] = QPoint(x, top + height);
    }
    g.virtual_width = kFadersVirtualColumns * c;
    return g;
}

} // namespace virella

// Where the faders window puts its children, in column units c and line units l: the two combo
// boxes on the top line, fader i at (4i + 1)c less the scroll offset from 3.5l down to 2l above
// the client's bottom, its channel number at 2.5l and its value under it.
#pragma once
#include <QRect>
#include <array>

namespace virella {

inline constexpr int kFadersVirtualColumns = 77;

struct FadersLayout {
    QRect controller_combo, port_combo;
    std::array<QRect, 16> faders;
    std::array<QPoint, 16> number_at, value_at; // top-left corners of the texts
    int virtual_width = 0;
};

FadersLayout layout_faders(int column, int line, int client_height, int bar_width, int offset);

} // namespace virella

// The palette of each kind of graph editor: its buttons in index order, and what each does.
#pragma once
#include "graph/kinds.h"
#include "kit/tool_palette.h"

#include <span>
#include <vector>

namespace virella::graph {

enum class Tool : uint8_t {
    mark,
    edit,
    track,
    limit,
    invert,
    scale,
    shift,
    channel,
    smooth,
    thin,
    erase,
    fit
};

struct PaletteSpec {
    const char* class_name; // the palette's window class
    std::span<const kit::ToolSpec> buttons;
    std::span<const Tool> tools; // what button i does
};
const PaletteSpec& palette_spec(Kind kind);
// The button of a tool on that kind's palette; -1 when it has none.
int tool_button(Kind kind, Tool tool);
// The button states of each kind's palette: one set in the whole program, EDIT chosen first.
std::vector<int>& tool_states(Kind kind);
// Buttons that do nothing without a marked region: the tempo editor's four tools and the
// controllers editor's SMOOTH.
bool needs_region(Kind kind, Tool tool);

} // namespace virella::graph

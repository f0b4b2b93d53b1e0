/*
 * Describes the palettes of the five kinds of graph editor as constant tables and keeps the state
 * of their buttons. Each kind has a list of buttons and a list of tools, and a button's index
 * leads to its tool, its state and its grey flag. The states live here rather than in a view, so
 * windows of the same kind share one choice between MARK and EDIT. GraphView reads them even when
 * no palette is open.
 */
#include "graph_tools.h"

#include <array>

namespace virella::graph {

namespace {
using kit::ToolKind;
using kit::ToolSpec;

constexpr ToolSpec kMark{"MARK", 'T', ToolKind::radio, 1};
constexpr ToolSpec kEdit{"EDIT", 'S', ToolKind::radio, 1};
constexpr ToolSpec kTrack{"TRACK", 'N', ToolKind::momentary};
constexpr ToolSpec kLimit{"LIMIT", 'F', ToolKind::momentary};
constexpr ToolSpec kInvert{"INVERT", 'E', ToolKind::momentary};
constexpr ToolSpec kScale{"SCALE", 'I', ToolKind::momentary};
constexpr ToolSpec kShift{"SHIFT", 'D', ToolKind::momentary};
constexpr ToolSpec kChannel{"CHANNEL", '9', ToolKind::momentary};
constexpr ToolSpec kSmooth{"SMOOTH", 'G', ToolKind::momentary};
constexpr ToolSpec kThin{"THIN", 'H', ToolKind::momentary};
constexpr ToolSpec kDelete{"DELETE", 'J', ToolKind::momentary};
constexpr ToolSpec kFit{"FIT", 'L', ToolKind::momentary};

// The two lists of a kind must keep the same order and length, because the place of a button is
// the place of its tool.
constexpr std::array kVelocityButtons{kMark, kEdit, kTrack, kLimit, kInvert, kScale, kShift};
constexpr std::array kVelocityTools{Tool::mark,   Tool::edit,  Tool::track, Tool::limit,
                                    Tool::invert, Tool::scale, Tool::shift};
constexpr std::array kTouchButtons{kMark,  kEdit,    kTrack,  kLimit, kInvert, kScale,
                                   kShift, kChannel, kSmooth, kThin,  kDelete};
constexpr std::array kTouchTools{Tool::mark,   Tool::edit,  Tool::track, Tool::limit,
                                 Tool::invert, Tool::scale, Tool::shift, Tool::channel,
                                 Tool::smooth, Tool::thin,  Tool::erase};
constexpr std::array kBendButtons{kMark,  kEdit,   kTrack,   kLimit,  kInvert,
                                  kScale, kDelete, kChannel, kSmooth, kThin};
constexpr std::array kBendTools{Tool::mark,  Tool::edit,  Tool::track,   Tool::limit,  Tool::invert,
                                Tool::scale, Tool::erase, Tool::channel, Tool::smooth, Tool::thin};
constexpr std::array kTempoButtons{kMark, kEdit, kLimit, kShift, kDelete, kFit};
constexpr std::array kTempoTools{Tool::mark,  Tool::edit,  Tool::limit,
                                 Tool::shift, Tool::erase, Tool::fit};

// Looked up by the kind's number less one, so the rows must follow the order of Kind, whose first
// value here is 1.
const PaletteSpec kSpecs[] = {
    {"PbendToolButton", kBendButtons, kBendTools},
    {"ATToolButton", kTouchButtons, kTouchTools},
    {"CCToolButton", kTouchButtons, kTouchTools},
    {"VelToolButton", kVelocityButtons, kVelocityTools},
    {"TempoToolButton", kTempoButtons, kTempoTools},
};
} // namespace

const PaletteSpec& palette_spec(Kind kind) {
    return kSpecs[int(kind) - 1];
}

int tool_button(Kind kind, Tool tool) {
    const PaletteSpec& s = palette_spec(kind);
    for (size_t i = 0; i < s.tools.size(); ++i)
        if (s.tools[i] == tool) return int(i);
    return -1;
}

std::vector<int>& tool_states(Kind kind) {
    static std::array<std::vector<int>, 5> states;
    std::vector<int>& s = states[size_t(kind) - 1];
    // An empty list means first use. EDIT is on each palette, so tool_button cannot return -1
    // here.
    if (s.empty()) {
        s.assign(palette_spec(kind).buttons.size(), 0);
        s[size_t(tool_button(kind, Tool::edit))] = 1;
    }
    return s;
}

// MARK and EDIT stay usable on the tempo palette, since a region has to be marked before the other
// tools can work.
bool needs_region(Kind kind, Tool tool) {
    if (kind == Kind::tempo)
        return tool == Tool::limit || tool == Tool::shift || tool == Tool::erase ||
               tool == Tool::fit;
    return kind == Kind::controller && tool == Tool::smooth;
}

} // namespace virella::graph

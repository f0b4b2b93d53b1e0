/*
 * Supplies the numbers behind the value dialogs and the drag over the graph. check_values takes
 * its range from value_bounds, so a changed bound applies to the check at once. Only the field
 * belonging to the chosen tool is read or set; the others keep the defaults of ToolValues.
 */
#include "graph/value_tools.h"

namespace virella::graph {

ValueBounds value_bounds(Kind kind, ValueTool tool, int tempo_low, int tempo_high) {
    switch (tool) {
    case ValueTool::shift:
        // A shift is a difference, so its range is symmetric around 0.
        return kind == Kind::tempo ? ValueBounds{-tempo_high, tempo_high} : ValueBounds{-127, 127};
    case ValueTool::scale:
        return {-1000, 1000};
    case ValueTool::limit:
        if (kind == Kind::pitch_bend) return {-8192, 8191};
        if (kind == Kind::tempo) return {tempo_low, tempo_high};
        return {1, 127};
    case ValueTool::none:
        break;
    }
    return {};
}

ToolValues default_values(Kind kind, int tempo_high) {
    ToolValues v;
    if (kind == Kind::pitch_bend) {
        v.upper = 8191;
        v.lower = -8192;
    } else if (kind == Kind::tempo) {
        v.upper = tempo_high;
        v.lower = 1;
    }
    return v;
}

Msg check_values(Kind kind, ValueTool tool, const ToolValues& v, int tempo_low, int tempo_high) {
    const ValueBounds b = value_bounds(kind, tool, tempo_low, tempo_high);
    auto inside = [&](int x) { return x >= b.low && x <= b.high; };
    switch (tool) {
    case ValueTool::shift:
        return inside(v.amount) ? Msg::none : Msg::out_of_range;
    case ValueTool::scale:
        return inside(v.percent) ? Msg::none : Msg::out_of_range;
    case ValueTool::limit:
        // Each bound is checked by itself and their order is not, because limit and tempo_limit
        // swap reversed bounds.
        return inside(v.upper) && inside(v.lower) ? Msg::none : Msg::out_of_range;
    case ValueTool::none:
        break;
    }
    return Msg::none;
}

std::optional<ToolValues> drag_values(ValueTool tool, int start, int end) {
    ToolValues v;
    switch (tool) {
    case ValueTool::shift:
        v.amount = end - start;
        return v;
    case ValueTool::scale:
        if (start == 0) return std::nullopt;
        // Cut to a whole percent: from 40 to 60 gives 150, from 30 to 40 gives 133.
        v.percent = end * 100 / start;
        return v;
    case ValueTool::limit:
        // A downward drag gives a lower value above the upper one, which the limit tools put in
        // order.
        v.lower = start;
        v.upper = end;
        return v;
    case ValueTool::none:
        break;
    }
    return std::nullopt;
}

} // namespace virella::graph

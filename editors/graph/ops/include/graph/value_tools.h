// The value dialogs SHIFT, SCALE and LIMIT: their bounds and defaults by kind, the check of a
// typed value, and the values a vertical drag over the graph gives them.
#pragma once
#include "graph/kinds.h"
#include "model/messages.h"

#include <optional>

namespace virella::graph {

enum class ValueTool : uint8_t { none, shift, scale, limit };

struct ValueBounds {
    int low = 0, high = 0;
};
struct ToolValues {
    int amount = 0;    // shift
    int percent = 100; // scale
    int upper = 127, lower = 1;
};

ValueBounds value_bounds(Kind kind, ValueTool tool, int tempo_low, int tempo_high);
ToolValues default_values(Kind kind, int tempo_high);
// out_of_range when a typed value lies outside its bounds.
Msg check_values(Kind kind, ValueTool tool, const ToolValues& values, int tempo_low,
                 int tempo_high);
// The drag from the value `start` to `end`: shift end - start; scale end x 100 / start (none
// from 0, which has no factor); limit lower start, upper end.
std::optional<ToolValues> drag_values(ValueTool tool, int start, int end);

} // namespace virella::graph

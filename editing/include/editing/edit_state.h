// The program-wide state the edit commands share: the marked regions, the event filter and the
// clipboard. None of it is stored in files; the regions are cleared by New.
#pragma once
#include "editing/clipboard.h"
#include "editing/filter.h"
#include "editing/regions.h"
#include "editing/scope.h"

namespace virella::editing {

struct EditState {
    RegionList regions;
    EventFilter filter;
    Clipboard clipboard;

    EditScope scope() const { return EditScope{regions, filter}; }
};

} // namespace virella::editing

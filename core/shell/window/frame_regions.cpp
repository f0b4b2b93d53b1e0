// The Edit menu's commands Cut, Copy, Paste, Clear, Delete, the regions and the event filter.
#include "frame.h"

namespace virella {

void Frame::add_region_handlers() {}

} // namespace virella

// The faders in the frame.
#include "view_plugins.h"

namespace virella {

ViewWindow* make_faders_view(Frame&) {
    return nullptr;
}

} // namespace virella

// The event list in the frame.
#include "view_plugins.h"

namespace virella {

ViewWindow* make_event_list_view(Frame&) {
    return nullptr;
}

bool open_event_list_dialog(Frame&, const QString&) {
    return false;
}

} // namespace virella

// The staff window in the frame (not built yet: the frame shows its empty view).
#include "view_plugins.h"

namespace virella {

ViewWindow* make_staff_view(Frame&) {
    return nullptr;
}
void add_staff_commands(Frame&) {}
bool open_staff_dialog(Frame&, const QString&) {
    return false;
}

} // namespace virella

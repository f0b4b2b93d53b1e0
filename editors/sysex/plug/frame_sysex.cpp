// The system-exclusive editor in the frame.
#include "view_plugins.h"

namespace virella {

bool edit_system_exclusive(Frame&, QWidget*, int, size_t) {
    return false;
}

bool open_sysex_dialog(Frame&, const QString&) {
    return false;
}

} // namespace virella

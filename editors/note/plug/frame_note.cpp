// The note editor in the frame (not built yet: the frame shows its empty view).
#include "view_plugins.h"

namespace virella {

ViewWindow* make_note_editor_view(Frame&) {
    return nullptr;
}
bool open_note_editor_dialog(Frame&, const QString&) {
    return false;
}

} // namespace virella

// The graph editors and the tempo map in the frame (not built yet: the frame shows its empty
// views).
#include "view_plugins.h"

namespace virella {

ViewWindow* make_graph_editor_view(Frame&, int) {
    return nullptr;
}
ViewWindow* make_tempo_map_view(Frame&) {
    return nullptr;
}
bool open_graph_dialog(Frame&, const QString&) {
    return false;
}

} // namespace virella

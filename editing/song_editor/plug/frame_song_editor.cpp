// The song editor and its bookmark commands in the frame.
#include "view_plugins.h"

namespace virella {

ViewWindow* make_song_editor_view(Frame&) {
    return nullptr;
}

void add_song_editor_commands(Frame&) {}

bool open_song_editor_dialog(Frame&, const QString&) {
    return false;
}

} // namespace virella

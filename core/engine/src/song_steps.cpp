// The steps every new song takes, shared by the window and the headless player.
#include "engine/engine.h"

namespace virella {

void Engine::begin_song(bool rewind_manager) {
    send_song_settings();
    hand_over_tempo_map();
    run_.reposition_pending = true;
    if (relocation_waiting()) view_.relocation_wanted();
    if (rewind_manager && open_ && !clock_running()) rewind();
}

} // namespace virella

// What the conductor dialogs ask of the program: the song to show, and changes made through the
// program's song document, which marks the song changed, redraws the views and the transport,
// and hands the conductor to the manager again.
#pragma once
#include "model/messages.h"
#include "model/song.h"

#include <functional>

namespace virella {

class ConductorHost {
  public:
    virtual ~ConductorHost() = default;
    virtual const Song& song() const = 0;
    // One change of the conductor, the meter map or the song's tempo and meter. The edit's
    // message comes back; anything but Msg::none leaves the song, and its flag, as they were.
    virtual Msg change_conductor(const std::function<Msg(Song&)>& edit) = 0;
    // Set tempo and Set tempo at tick 0, as the tempo dialog's Set does.
    virtual void set_tempo(uint16_t tempo) = 0;
    virtual void beep() = 0;
};

} // namespace virella

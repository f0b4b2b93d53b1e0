// The one JACK client the library's JACK devices share, for the other JACK services it offers.
#pragma once
#include <jack/jack.h>

namespace mmsystem {

// The client while it is connected to a server, else null. It never connects: that happens
// when the device lists are read with JACK's ports listed.
jack_client_t* shared_jack_client();

} // namespace mmsystem

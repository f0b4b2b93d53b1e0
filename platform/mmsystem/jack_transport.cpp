// The JACK transport's state and requests, through the shared JACK client. jack_transport_query
// and the requests only read or write the server's shared memory, so the manager's tick may
// call them.
#include "mmsystem/jack_transport.h"

#include "jack_client.h"

#include <jack/transport.h>

extern "C" {

int jackTransportQuery(uint32_t* frame, uint32_t* rate) {
    jack_client_t* client = mmsystem::shared_jack_client();
    if (!client) return -1;
    jack_position_t position{};
    const jack_transport_state_t state = jack_transport_query(client, &position);
    if (frame) *frame = position.frame;
    if (rate) *rate = position.frame_rate;
    return state == JackTransportRolling ? 1 : 0;
}

int jackTransportStart(void) {
    jack_client_t* client = mmsystem::shared_jack_client();
    if (!client) return -1;
    jack_transport_start(client);
    return 0;
}

int jackTransportStop(void) {
    jack_client_t* client = mmsystem::shared_jack_client();
    if (!client) return -1;
    jack_transport_stop(client);
    return 0;
}

int jackTransportLocate(uint32_t frame) {
    jack_client_t* client = mmsystem::shared_jack_client();
    if (!client) return -1;
    return jack_transport_locate(client, frame) == 0 ? 0 : -1;
}

} // extern "C"

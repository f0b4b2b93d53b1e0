/* The JACK transport through the library's JACK client, for the manager's clock to follow or
 * lead. Bound by name like the timer; each call is safe on a real-time thread. */
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 rolling, 0 stopped (or starting), -1 when no JACK client is connected. The transport's
 * frame and the server's sample rate go to frame and rate when the answer is not -1. */
int jackTransportQuery(uint32_t* frame, uint32_t* rate);
/* Ask the transport to roll, to stop, or to move to a frame; 0 when it was asked. */
int jackTransportStart(void);
int jackTransportStop(void);
int jackTransportLocate(uint32_t frame);

#ifdef __cplusplus
}
#endif

// The transport bar and what comes with it: the host interface, the keys, the moves of the
// song position, the SMPTE display settings and the Goto dialogs.
#pragma once
#include "transport/button_art.h"
#include "transport/moves.h"
#include "transport/repeat_timer.h"
#include "transport/transport_bar.h"
#include "transport/transport_button.h"
#include "transport/transport_dialogs.h"
#include "transport/transport_host.h"
#include "transport/transport_keys.h"
#include "transport/transport_metrics.h"

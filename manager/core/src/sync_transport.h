// The manager's clock and the JACK transport: off, following it (start, stop, position, in
// internal mode) or leading it (in any mode), by the settings key "JackTransport" (0, 1, 2) in
// section "MIDIPlx.Settings". The transport calls come from mmsystem.so, bound by name.
#pragma once
#include "platform/module.h"

#include <cstdint>

namespace midiplx {

class ManagerState;

struct TransportLink {
    enum : int16_t { off = 0, follow = 1, lead = 2 };
    int16_t mode = off;
    platform::ModuleHandle module = nullptr;
    int (*query)(uint32_t*, uint32_t*) = nullptr;
    int (*start)() = nullptr;
    int (*stop)() = nullptr;
    int (*locate)(uint32_t) = nullptr;
    // What the last tick saw: the transport's state and frame, the manager's clock.
    int last_state = -1;
    uint32_t last_frame = 0;
    bool was_running = false;
    uint32_t was_ms = 0;

    TransportLink() = default;
    TransportLink(const TransportLink&) = delete;
    TransportLink& operator=(const TransportLink&) = delete;
    ~TransportLink() { release(); }
    void release();
    bool usable() const { return mode != off && query && start && stop && locate; }
};

// Reads the key from the settings file and binds the transport calls (start-up).
void configure_transport(ManagerState& m, const char* settings_file);
// Each tick: follows or leads the transport as configured. Allocates nothing, takes no lock.
void transport_tick(ManagerState& m);

} // namespace midiplx

/*
 * Hands out, finds and frees the fixed client slots, where a handle of -1 marks a free one.
 */
#include "clients.h"

namespace midiplx {

Client* ClientTable::find(int16_t handle) {
    const int slot = handle - MIDIPLX_HANDLE_BASE;
    // The stored handle is compared because a free slot holds -1: 33 maps to slot 1 but is found
    // only while that slot is open.
    if (slot < 0 || slot >= MIDIPLX_MAX_CLIENTS || slots_[slot].handle != handle) return nullptr;
    return &slots_[slot];
}

Client* ClientTable::open(uint16_t instance, uint16_t window, uint8_t flags, RingBlock in,
                          RingBlock out) {
    for (int slot = 0; slot < MIDIPLX_MAX_CLIENTS; ++slot) {
        Client& c = slots_[slot];
        if (c.open()) continue;
        c = Client{};
        c.handle = int16_t(slot + MIDIPLX_HANDLE_BASE);
        c.window = window;
        c.instance = instance;
        c.flags = flags;
        c.in = RingView(in);
        c.out = RingView(out);
        ++count_;
        return &c;
    }
    return nullptr;
}

void ClientTable::close(Client& client) {
    // A second close of the same slot must not lower the count again.
    if (!client.open()) return;
    client = Client{};
    --count_;
}

void ClientTable::clear() {
    for (Client& c : slots_) c = Client{};
    count_ = 0;
}

int ClientTable::timed_open() const {
    int n = 0;
    for (const Client& c : slots_) n += c.open() && c.timed();
    return n;
}

} // namespace midiplx

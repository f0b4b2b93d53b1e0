// The sixteen client slots: a client's handle is its slot + 32, and the count of open clients
// always matches the slots in use, since slots are only taken and freed here.
#pragma once
#include "rings.h"

#include <array>
#include <cstdint>

namespace midiplx {

struct Client {
    int16_t handle = -1;
    uint16_t window = 0;
    uint16_t instance = 0;
    uint8_t flags = 0;
    uint8_t status = 0; // bit 0: PXM_TIME posted, not yet acknowledged
    RingView in;
    RingView out;
    // A record did not fit in the input ring; reported once until one fits again.
    bool in_overrun = false;
    // Notes this client's records left sounding, per output port, channel and key: what has
    // to be ended when the program goes away while others play on.
    uint8_t notes[MIDIPLX_MAX_PORTS][16][128] = {};
    bool open() const { return handle != -1; }
    bool timed() const { return (flags & (CF_TICKTIME | CF_MSECTIME)) != 0; }
};

class ClientTable {
  public:
    // The open client of this handle, or nullptr.
    Client* find(int16_t handle);
    // Takes the first free slot; nullptr when all are in use.
    Client* open(uint16_t instance, uint16_t window, uint8_t flags, RingBlock in, RingBlock out);
    void close(Client& client);
    // Frees every slot.
    void clear();

    int count() const { return count_; }
    int timed_open() const;

    Client& operator[](int slot) { return slots_[slot]; }
    auto begin() { return slots_.begin(); }
    auto end() { return slots_.end(); }
    auto begin() const { return slots_.begin(); }
    auto end() const { return slots_.end(); }

  private:
    std::array<Client, MIDIPLX_MAX_CLIENTS> slots_{};
    int count_ = 0;
};

} // namespace midiplx

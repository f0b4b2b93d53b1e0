// What the faders ask of the program: the song, the output ports, the immediate send, the take
// being recorded and the manager's tick, help and the transport keys. The window implements it
// on the frame; tests answer it with a fake.
#pragma once
#include "model/song.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QKeyEvent;

namespace virella {

class FadersHost {
  public:
    virtual ~FadersHost() = default;
    virtual const Song& song() = 0;
    // One "%s Output %d" entry per output port of the manager.
    virtual std::vector<std::string> output_names() = 0;
    // A channel message sent at once on an output port through the immediate client.
    virtual bool send(std::span<const uint8_t> message, uint8_t port) = 0;
    // While a take is recorded: the event appended to it, stamped with the manager's tick.
    virtual bool recording() = 0;
    virtual uint32_t current_tick() = 0;
    virtual void record(const Event& event) = 0;
    virtual void help(int context) = 0;
    virtual bool transport_key(QKeyEvent& event) = 0;
    // The text metrics shared with the frame: screen width / 80 and the system font's line.
    virtual int column_unit() = 0;
    virtual int line_unit() = 0;
};

} // namespace virella

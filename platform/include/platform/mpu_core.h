// The register behaviour every MPU-401 style device model shares: status bits 0x40 (cannot take
// a byte) and 0x80 (no byte waiting), acknowledges and replies read before MIDI input, reset,
// UART mode and the output selection written in it. Its changes are made with its owner's mutex
// held; the state the send path needs (status, UART mode, selection) is also kept in atomics,
// so a status poll or a data byte in UART mode reads it without the owner's lock.
#pragma once
#include "platform/midi_wire.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform {

class MpuCore {
  public:
    // Queues MIDI input; false (nothing queued) outside UART mode or for no bytes.
    bool queue_input(const uint8_t* bytes, size_t count);
    // The status port (offset 1) or the next reply, else the next input byte, else 0xFF.
    uint8_t read(uint16_t offset, bool busy);
    // The status port alone; safe without the owner's lock.
    uint8_t status(bool busy) const;
    // Reset, a selection written in UART mode and the switch into it; false for any other
    // command, which the owner answers.
    bool common_command(uint8_t value, bool answers);
    void reply(uint8_t byte, bool answers);
    // Both safe without the owner's lock.
    bool uart() const { return uart_.load(std::memory_order_acquire); }
    uint8_t selected() const { return selected_.load(std::memory_order_acquire); }

  private:
    // Publishes whether a reply or an input byte waits, after either queue changed.
    void publish_waiting();
    std::deque<uint8_t> replies_;
    std::deque<uint8_t> input_;
    std::atomic<bool> waiting_{false};
    std::atomic<bool> uart_{false};
    std::atomic<uint8_t> selected_{0x01};
};

// Hands a byte to every wire port whose bit is set in `ports`, all at one time stamp.
void send_to_ports(MidiWire* out, uint8_t ports, uint8_t value);

} // namespace platform

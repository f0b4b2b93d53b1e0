// The rings the core reads and writes: a client's input and output rings, which live in blocks
// the client owns, and the thru ring the manager owns. Every index read from a ring's header is
// checked against the block it came with, so that nothing outside the block is ever touched.
#pragma once
#include "midiplx/core.h"

#include <cstdint>
#include <vector>

namespace midiplx {

// A consistent reading of a ring's header, checked against the block: ok is false for a ring
// whose size is 0 or larger than the block, or whose write index is not below its size. A read
// index at or beyond the size is left to the caller (the output rule resets it to 0).
struct RingSnap {
    uint8_t* data = nullptr;
    uint16_t size = 0;
    uint16_t write = 0;
    uint16_t read = 0;
    bool ok = false;
};

enum class Append { stored, stored_in_empty, no_room, unusable };

// A ring handed over by address, with how many data bytes its block holds.
class RingView {
  public:
    RingView() = default;
    // A block of 0 bytes is as large as the ring's size field says (an in-process client).
    explicit RingView(RingBlock block);

    RINGBUF* ring() const { return ring_; }
    uint32_t capacity() const { return capacity_; }
    explicit operator bool() const { return ring_ != nullptr; }
    // The core lets go of the ring: nothing more is read from it or written to it.
    void detach() { *this = RingView{}; }

    RingSnap snapshot() const;

    // The writer's side. Writes n bytes at the write index and publishes them together, or
    // nothing: one byte stays free, so that a full ring never reads as empty.
    Append append(const uint8_t* bytes, int n) const;
    // STOREMIDIOUT on this ring: the message bytes consumed, 0 when nothing was stored.
    int16_t store(bool timed, const uint8_t* message, int16_t port, size_t length) const;

    // The reader's side: hands the bytes before index back to the writer.
    void consume_to(uint16_t index) const { ring::store_read(ring_, index); }
    uint16_t last_port() const { return ring::load_last_port(ring_); }
    void set_last_port(uint16_t port) const { ring::store_last_port(ring_, port); }

    // Drops whatever the ring holds (a new position makes it stale).
    void empty() const;

  private:
    RINGBUF* ring_ = nullptr;
    uint32_t capacity_ = 0;
};

// A ring in a block of the manager's own (the thru ring).
class OwnedRing {
  public:
    void allocate(uint16_t size);
    void release();
    const RingView& view() const { return view_; }

  private:
    std::vector<uint8_t> block_;
    RingView view_;
};

} // namespace midiplx

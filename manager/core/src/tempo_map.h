// The tempo map in force. Its owner's buffer is copied whole at each hand-over and the copy is
// put in force at once, so that the tick routine and the position walks never read a map its
// owner is in the middle of changing: an edit reaches the clock by the next hand-over. The
// owner's buffer stays the map's identity (tokens, the release request) and receives the
// playing position in its read index; nothing else of it is read after the hand-over.
#pragma once
#include "rings.h"

#include <array>
#include <cstdint>
#include <vector>

namespace midiplx {

struct TempoEntry {
    uint8_t kind;
    uint32_t time;
    uint16_t value;
};

class TempoMap {
  public:
    TempoMap();

    // Copies the map in view (its entries up to the write index) into the spare copy and puts
    // that in force, with the playing position at its start. A buffer whose size field is 0 or
    // larger than its block is in force with no entries.
    void take(const RingView& view);
    void release();

    RINGBUF* buffer() const { return buffer_; }
    // Bytes of entries in use; 0 without a map or for an unusable one.
    uint16_t used() const { return current().used; }
    // The entry at byte offset at; false at the end entry, at the end of the data, or for an
    // entry cut off by it.
    bool entry(uint32_t at, TempoEntry& e) const;

    // The playing position: the offset of the next entry to apply.
    uint16_t read() const { return read_; }
    // Sets it, wrapped to 0 at the ring's size as ring indices are.
    void set_read(uint32_t at);

  private:
    struct Copy {
        std::vector<uint8_t> data;
        uint16_t size = 0;
        uint16_t used = 0;
    };
    const Copy& current() const { return copies_[current_]; }

    std::array<Copy, 2> copies_;
    int current_ = 0;
    RINGBUF* buffer_ = nullptr;
    uint16_t read_ = 0;
};

} // namespace midiplx

// The conductor map in its tempo buffer: a ring block header the manager reads, then the
// time-sorted 7-byte entries, the end entry last. Header word 2 is kept at 7 x count - 7.
#pragma once
#include <layouts/conductor.h>
#include <layouts/ring.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace virella {

inline constexpr uint8_t kTempo = CONDUCTOR_TEMPO;         // 0xF1, beats per minute
inline constexpr uint8_t kBeats = CONDUCTOR_BEATS;         // 0xF2, beats per bar
inline constexpr uint8_t kBeatTicks = CONDUCTOR_BEATTICKS; // 0xF3, 1920 / beat unit
inline constexpr uint8_t kTempoStep = CONDUCTOR_TEMPOSTEP; // 0xF5, generated ramp step
inline constexpr uint8_t kEnd = CONDUCTOR_END;             // 0xFC, always last

#pragma pack(push, 1)
struct TempoBuffer {
    RINGBUF header; // size 63700, write = byte offset of the end entry
    ConductorEvent entries[CONDUCTOR_MAX_ENTRIES];
    uint8_t spare;
};
#pragma pack(pop)
static_assert(sizeof(TempoBuffer) == 63715);
static_assert(offsetof(TempoBuffer, entries) == RINGBUF_HEADER_SIZE);

class Conductor {
  public:
    static constexpr uint16_t kCapacity = CONDUCTOR_MAX_ENTRIES;

    Conductor(); // a map holding only the end entry at 0
    // Copies move entries only: each map keeps its own storage, so a buffer handed to the
    // manager stays where it is when a whole song is replaced.
    Conductor(const Conductor& other);
    Conductor& operator=(const Conductor& other);

    // Moves the map into storage the caller provides (the block shared with the manager) and
    // keeps it there; nullptr returns it to private storage.
    void attach(TempoBuffer* storage);
    TempoBuffer* buffer() { return buf_; }
    const TempoBuffer* buffer() const { return buf_; }

    uint16_t count() const { return count_; }
    std::span<const ConductorEvent> entries() const { return {buf_->entries, count_}; }
    const ConductorEvent& operator[](size_t i) const { return buf_->entries[i]; }

    // Four entries at tick 0: tempo, beats, beat length (1920 / unit), end.
    void reset(uint16_t tempo, uint16_t beats, uint16_t unit);
    // Replaces the whole map; refused (false) unless 1..9100 entries ending with the end entry.
    bool assign(std::span<const ConductorEvent> entries);

    // False only when the map is full. An entry of the same kind already at that tick is kept
    // and the insert succeeds without change.
    bool insert(uint32_t time, uint8_t kind, uint16_t value);
    bool remove(size_t index); // the end entry cannot be removed
    bool remove_exact(uint32_t time, uint8_t kind, uint16_t value);
    size_t remove_kind_in_range(uint8_t kind, uint32_t from, uint32_t to);
    void set_value(size_t index, uint16_t value);

    uint16_t first_tempo() const;                              // 0 when there is none
    std::optional<size_t> next_tempo_point(size_t from) const; // first 0xF1 at or after from
    std::optional<size_t> next_tempo_entry(size_t from) const; // first 0xF1 or 0xF5

  private:
    void sync_header();

    std::unique_ptr<TempoBuffer> own_;
    TempoBuffer* buf_;
    uint16_t count_ = 0;
};

// Deletes every generated step and writes new ones between consecutive tempo points of
// different tempo. Stops where the map fills.
void regenerate_tempo_ramps(Conductor& map, uint16_t resolution);

} // namespace virella

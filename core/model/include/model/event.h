// The 8-byte time-stamped event record and the system-exclusive data block: the layouts kept in
// memory, in song and undo files and in the sequencer's output ring.
#pragma once
#include <layouts/midi_length.h>

#include <cstddef>
#include <cstdint>

namespace virella {

inline constexpr uint8_t DATA_END = 0xFC; // ends every track, exactly once
inline constexpr uint8_t SYSEX = 0xF0;    // data1/data2 hold the chain's 16-bit handle

#pragma pack(push, 1)
struct Event {
    uint8_t status = DATA_END;
    uint32_t time = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t reserved = 0;
};

// One block of a system-exclusive chain: data bytes between 0xF0 and 0xF7, neither included.
struct SysexBlock {
    uint8_t data[512];
    uint16_t count; // data bytes used in this block
    uint16_t next;  // handle of the next block, 0 at the end
};
#pragma pack(pop)

static_assert(sizeof(Event) == 8);
static_assert(offsetof(Event, time) == 1 && offsetof(Event, data1) == 5);
static_assert(offsetof(Event, data2) == 6 && offsetof(Event, reserved) == 7);
static_assert(sizeof(SysexBlock) == 516);
static_assert(offsetof(SysexBlock, count) == 512 && offsetof(SysexBlock, next) == 514);

inline bool is_note_on(const Event& e) {
    return (e.status & 0xF0) == 0x90 && e.data2 > 0;
}
inline bool is_note_off(const Event& e) {
    return (e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.data2 == 0);
}
inline bool is_channel_message(uint8_t status) {
    return midi_is_channel_status(status);
}

// Data bytes of a channel status by its high nibble; 0 for anything else.
inline int channel_data_length(uint8_t status) {
    return is_channel_message(status) ? midi_data_length(status) : 0;
}

inline uint16_t sysex_handle(const Event& e) {
    return uint16_t(e.data1 | (e.data2 << 8));
}
inline void set_sysex_handle(Event& e, uint16_t h) {
    e.data1 = uint8_t(h & 0xFF);
    e.data2 = uint8_t(h >> 8);
}

} // namespace virella

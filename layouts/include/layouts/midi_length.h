/* The length of a MIDI message by its status byte: the one table every reader and writer of
 * MIDI bytes takes it from. Usable from C and C++. */
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes of a message beginning with status, the status included: 3 for 0x8n, 0x9n, 0xAn, 0xBn
 * and 0xEn; 2 for 0xCn and 0xDn; 2 for 0xF1 and 0xF3, 3 for 0xF2; 1 for 0xF6 and the real-time
 * bytes 0xF8..0xFF. 0 for a status of no fixed length (0xF0, 0xF7, the undefined 0xF4 and 0xF5)
 * and for a data byte. */
static inline int midi_message_length(uint8_t status) {
    static const uint8_t by_high_nibble[8] = {3, 3, 3, 3, 2, 2, 3, 0}; /* 0x8..0xF */
    static const uint8_t system[16] = {0, 2, 3, 2, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    if (status < 0x80) return 0;
    if (status < 0xF0) return by_high_nibble[(status >> 4) - 8];
    return system[status & 0x0F];
}

/* Data bytes of a channel status by its high nibble (the ring records' rule); -1 for the
 * statuses 0xF0..0xFF, whose records are of variable length, and for data bytes. */
static inline int midi_data_length(uint8_t status) {
    if (status < 0x80 || status >= 0xF0) return -1;
    return midi_message_length(status) - 1;
}

/* A status that is a channel message (0x80..0xEF). */
static inline int midi_is_channel_status(uint8_t status) {
    return status >= 0x80 && status < 0xF0;
}

/* A real-time byte (0xF8..0xFF): it may come between the bytes of any message. */
static inline int midi_is_realtime(uint8_t status) {
    return status >= 0xF8;
}

#ifdef __cplusplus
} /* extern "C" */
#endif

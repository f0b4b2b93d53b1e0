/* The conductor entry: one record of the tempo map that the sequencer keeps and the manager
 * walks while the clock runs. Usable from C and C++. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Conductor (tempo map) entry kinds. */
enum {
    CONDUCTOR_TEMPO = 0xF1,     /* value = BPM, announced */
    CONDUCTOR_BEATS = 0xF2,     /* beats per bar (low byte) */
    CONDUCTOR_BEATTICKS = 0xF3, /* ticks per beat */
    CONDUCTOR_ACCENT = 0xF4,    /* accent on/off (low byte) */
    CONDUCTOR_TEMPOSTEP = 0xF5, /* value = BPM, not announced */
    CONDUCTOR_END = 0xFC        /* one byte */
};

#pragma pack(push, 1)

/* One tempo-map entry (7 bytes, little-endian). */
typedef struct ConductorEvent {
    uint8_t kind;
    uint32_t time; /* song ticks */
    uint16_t value;
} ConductorEvent;

#pragma pack(pop)

enum {
    CONDUCTOR_EVENT_SIZE = 7,
    CONDUCTOR_MAX_ENTRIES = 9100 /* entries of a tempo buffer, the end entry included */
};

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(ConductorEvent) == CONDUCTOR_EVENT_SIZE);
static_assert(offsetof(ConductorEvent, kind) == 0);
static_assert(offsetof(ConductorEvent, time) == 1 && offsetof(ConductorEvent, value) == 5);
#endif

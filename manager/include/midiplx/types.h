/* Definitions shared by the manager, its client library, the sequencer and the tools: the ring
 * block, client flags, settings selectors, window messages, status codes, conductor records,
 * key-map entries and the map files' sizes. Usable from C and C++. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <atomic>
extern "C" {
#endif

/* Limits of the manager's tables. */
enum {
    MIDIPLX_MAX_CLIENTS = 16,
    MIDIPLX_MAX_DRIVERS = 8,
    MIDIPLX_MAX_PORTS = 16,   /* input ports and output ports, each */
    MIDIPLX_HANDLE_BASE = 32, /* client handle = slot + 32 */
    MIDIPLX_THRU_RING_SIZE = 4096,
    MIDIPLX_TEMPO_MAX_ENTRIES = 9100,
    MIDIPLX_VERSION_MAJOR = 2,
    MIDIPLX_VERSION_MINOR = 2
};

/* Client flags (OPENMIDI). */
enum { CF_TICKTIME = 1, CF_MSECTIME = 2, CF_IMMEDIATE = 4, CF_SYSEXONLY = 8 };

/* Settings selectors of INFOMIDI / SETFLAGSMIDI, also PXM_SETTING's wParam. */
enum {
    MS_INPORTCOUNT = 0,
    MS_OUTPORTCOUNT = 1,
    MS_MSECTIME = 2,
    MS_SYNCMODE = 3,
    MS_SYNCPORT = 4,
    MS_THRU = 5,
    MS_TICKTIME = 6,
    MS_RUNNING = 7,
    MS_BPM = 8,
    MS_BEATSPERBAR = 9,
    MS_METRONOME = 10,
    MS_SENDCLOCK = 11,
    MS_FOLLOWSTARTSTOP = 12,
    MS_METROCHANNEL = 13,
    MS_METRONOTE = 14,
    MS_METROVELOCITY = 15,
    MS_ACCENTNOTE = 16,
    MS_ACCENTVELOCITY = 17,
    MS_ACCENT = 18,
    MS_MTCTHRU = 19,
    MS_FRAMERATE = 20,
    MS_PREROLL = 21,
    MS_OFFSETHOURS = 22,
    MS_OFFSETMINUTES = 23,
    MS_OFFSETSECONDS = 24,
    MS_OFFSETFRAMES = 25,
    MS_METROPORT = 26,
    MS_COUNTIN = 27,
    MS_COUNTINBEATS = 28,
    MS_METROLENGTH = 29,
    MS_FFMULTIPLIER = 30,
    MS_FASTFORWARD = 31,
    MS_NORMALSPEED = 32,
    MS_TICKSPERBEAT = 33,
    MS_METRODEVICE = 34,
    MS_CLIENTCOUNT = 35,
    MS_LASTERROR = 36,
    MS_MTCFRAMES = 37,
    MS_MTCRAWFRAMES = 38,
    MS_RESETONSTOP = 39,
    MS_TEMPOMAP = 40,
    MS_STRIPE = 41,
    MS_VERSION = 99
};

/* PXM_SETTING change codes for the input ports (wParam), lParam = port | value << 16. */
enum { PXS_INCHANNEL = 100, PXS_INTHRU = 101, PXS_INFILTERS = 102, PXS_INACTIVE = 103 };

/* Window messages the manager posts or sends to its clients. */
enum {
    PXM_INPUT = 0x1110,
    PXM_CLOCKSTART = 0x1111,
    PXM_CLOCKSTOP = 0x1112,
    PXM_TIME = 0x1113,
    PXM_COUNTINTIME = 0x1114,
    PXM_REWOUND = 0x1122,
    PXM_POSITION = 0x1123,
    PXM_TEMPOMAPOWNER = 0x1180,
    PXM_RELEASETEMPOMAP = 0x1181,
    PXM_SETTING = 0x1190,
    PXM_CLIENTOPENED = 0x1191,
    PXM_SYNCSTATUS = 0x1195,
    PXM_STATUS = 0x1199
};

/* PXM_STATUS codes (wParam); 1..4 are also kept as MS_LASTERROR. */
enum {
    PXST_CHANNELOVERRUN = 1, /* a channel message got more data bytes than its length */
    PXST_SYNCOVERRUN = 2,    /* a time-code or song-position message got too many data bytes */
    PXST_INCOMPLETE = 3,     /* a status byte arrived before the previous message was complete */
    PXST_REFUSED = 4,        /* a port driver refused a byte */
    PXST_MTCLOST = 5,        /* time-code lock lost */
    PXST_QFCOUNT = 0x41,     /* time-code quarter-frame count */
    PXST_SONGTICKS = 0x42,
    PXST_SONGMS = 0x43
};

/* PXM_SYNCSTATUS values. */
enum { PXSYNC_LOCKED = 1, PXSYNC_LOST = 15 };

/* Output ring records: a one-byte end of data ends a client's output for a run. */
enum { MIDIPLX_DATA_END = 0xFC };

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

/* A byte ring in one shared block: this header, then size data bytes. The owner allocates
 * RINGBUF_BLOCK_SIZE(size) bytes and sets size, write = read = 0. Empty when read == write;
 * indices wrap to 0 at size. The writer advances write after the bytes are in place; the reader
 * advances read. */
typedef struct RINGBUF {
    uint16_t size;
    uint16_t write;
    uint16_t read;
    uint16_t last_port; /* output rings: port of the record last taken out */
    uint8_t reserved[6];
} RINGBUF;

/* One tempo-map entry (7 bytes, little-endian). */
typedef struct ConductorEvent {
    uint8_t kind;
    uint32_t time; /* song ticks */
    uint16_t value;
} ConductorEvent;

/* One key of a key map: where a note goes. 255 = keep the message's channel / port. */
typedef struct KeyMapEntry {
    uint8_t note;
    uint8_t channel;
    uint8_t port;
} KeyMapEntry;

#pragma pack(pop)

enum {
    RINGBUF_HEADER_SIZE = 14,
    CONDUCTOR_EVENT_SIZE = 7,
    MIDIPLX_MAP_COUNT = 8,
    MIDIPLX_MAP_NONE = 255,
    /* "MIDIPLX.KMD" and "MIDIPLX.PMD": 2-byte header, then 8 maps of a 22-byte name and 128
     * entries of 16 bytes (key: 13-byte name + note, channel, port; program: 15-byte name +
     * new program). */
    MAPFILE_HEADER_SIZE = 2,
    MAPFILE_NAME_SIZE = 22,
    MAPFILE_ENTRY_SIZE = 16,
    MAPFILE_MAP_SIZE = MAPFILE_NAME_SIZE + 128 * MAPFILE_ENTRY_SIZE, /* 2070 */
    KEYMAP_KEY_NAME_SIZE = 13,
    PROGMAP_PROGRAM_NAME_SIZE = 15,
    KEYMAP_FILE_SIZE = MAPFILE_HEADER_SIZE + 8 * MAPFILE_MAP_SIZE, /* 16562 */
    PROGMAP_FILE_SIZE = MAPFILE_HEADER_SIZE + 8 * MAPFILE_MAP_SIZE /* 16562 */
};

/* Bytes a ring's owner allocates for a ring of size data bytes. */
#define RINGBUF_BLOCK_SIZE(size) ((size_t)RINGBUF_HEADER_SIZE + (size_t)(size) + 1u)

/* The data bytes of a ring. */
static inline uint8_t* ringbuf_data(RINGBUF* ring) {
    return (uint8_t*)ring + RINGBUF_HEADER_SIZE;
}

/* Number of data bytes of a status byte by the length rule; -1 for variable (0xF0..0xFF) and
 * for data bytes. */
static inline int midi_data_length(uint8_t status) {
    switch (status >> 4) {
    case 0x8:
    case 0x9:
    case 0xA:
    case 0xB:
    case 0xE:
        return 2;
    case 0xC:
    case 0xD:
        return 1;
    default:
        return -1;
    }
}

#ifndef __cplusplus
/* C readers and writers of the ring indices, with the same ordering as the C++ helpers. */
static inline uint16_t ringbuf_load_write(const RINGBUF* r) {
    return __atomic_load_n(&((const uint16_t*)r)[1], __ATOMIC_ACQUIRE);
}
static inline uint16_t ringbuf_load_read(const RINGBUF* r) {
    return __atomic_load_n(&((const uint16_t*)r)[2], __ATOMIC_ACQUIRE);
}
static inline void ringbuf_store_write(RINGBUF* r, uint16_t v) {
    __atomic_store_n(&((uint16_t*)r)[1], v, __ATOMIC_RELEASE);
}
static inline void ringbuf_store_read(RINGBUF* r, uint16_t v) {
    __atomic_store_n(&((uint16_t*)r)[2], v, __ATOMIC_RELEASE);
}
#endif

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(RINGBUF) == 14);
static_assert(offsetof(RINGBUF, size) == 0 && offsetof(RINGBUF, write) == 2);
static_assert(offsetof(RINGBUF, read) == 4 && offsetof(RINGBUF, last_port) == 6);
static_assert(offsetof(RINGBUF, reserved) == 8);
static_assert(sizeof(ConductorEvent) == CONDUCTOR_EVENT_SIZE);
static_assert(offsetof(ConductorEvent, time) == 1 && offsetof(ConductorEvent, value) == 5);
static_assert(sizeof(KeyMapEntry) == 3);
static_assert(MAPFILE_MAP_SIZE == 2070 && KEYMAP_FILE_SIZE == 16562);

namespace midiplx::ring {

// The ring's 16-bit fields as atomics. The block is at least 2-byte aligned (its owner
// allocates it), so the packed fields at offsets 0, 2, 4 are naturally aligned.
inline std::atomic_ref<uint16_t> field(RINGBUF* r, int index) {
    return std::atomic_ref<uint16_t>(reinterpret_cast<uint16_t*>(r)[index]);
}
inline uint16_t load_size(RINGBUF* r) {
    return field(r, 0).load(std::memory_order_acquire);
}
// The writer's published index: acquire, so the bytes before it are visible.
inline uint16_t load_write(RINGBUF* r) {
    return field(r, 1).load(std::memory_order_acquire);
}
inline uint16_t load_read(RINGBUF* r) {
    return field(r, 2).load(std::memory_order_acquire);
}
// Publishes bytes written before this call.
inline void store_write(RINGBUF* r, uint16_t v) {
    field(r, 1).store(v, std::memory_order_release);
}
// Hands bytes read before this call back to the writer.
inline void store_read(RINGBUF* r, uint16_t v) {
    field(r, 2).store(v, std::memory_order_release);
}
inline uint16_t load_last_port(RINGBUF* r) {
    return field(r, 3).load(std::memory_order_relaxed);
}
inline void store_last_port(RINGBUF* r, uint16_t v) {
    field(r, 3).store(v, std::memory_order_relaxed);
}

// Bytes in use of a ring of the given size with these indices.
constexpr uint16_t used(uint16_t size, uint16_t write, uint16_t read) {
    int n = int(write) - int(read);
    return uint16_t(n < 0 ? n + size : n);
}
// Room the manager's store rule grants: size when empty, else the distance to read.
constexpr uint16_t free_space(uint16_t size, uint16_t write, uint16_t read) {
    if (write == read) return size;
    return uint16_t(write < read ? read - write : size + read - write);
}
constexpr uint16_t advance(uint16_t index, uint16_t size) {
    return uint16_t(index + 1 >= size ? 0 : index + 1);
}

} // namespace midiplx::ring
#endif

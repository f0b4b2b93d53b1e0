/* Definitions shared by the manager, its client library, the sequencer and the tools: client
 * flags, settings selectors, window messages, status codes, key-map entries and the map files'
 * sizes, with the byte layouts every subsystem shares (the ring block and its records, the
 * conductor entry, the MIDI message lengths) under their names here. Usable from C and C++. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "layouts/conductor.h"
#include "layouts/midi_length.h"
#include "layouts/ring.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Limits of the manager's tables. */
enum {
    MIDIPLX_MAX_CLIENTS = 16,
    MIDIPLX_MAX_DRIVERS = 8,
    MIDIPLX_MAX_PORTS = 16,   /* input ports and output ports, each */
    MIDIPLX_HANDLE_BASE = 32, /* client handle = slot + 32 */
    MIDIPLX_THRU_RING_SIZE = 4096,
    MIDIPLX_TEMPO_MAX_ENTRIES = CONDUCTOR_MAX_ENTRIES,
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
enum { MIDIPLX_DATA_END = RINGBUF_DATA_END };

#pragma pack(push, 1)

/* One key of a key map: where a note goes. 255 = keep the message's channel / port. */
typedef struct KeyMapEntry {
    uint8_t note;
    uint8_t channel;
    uint8_t port;
} KeyMapEntry;

#pragma pack(pop)

enum {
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

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(KeyMapEntry) == 3);
static_assert(MAPFILE_MAP_SIZE == 2070 && KEYMAP_FILE_SIZE == 16562);

// The ring helpers under the manager's own names.
namespace midiplx {
namespace ring = ::layouts::ring;
}
#endif

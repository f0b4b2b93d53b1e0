/* The key-map file "MIDIPLX.KMD" and the program-map file "MIDIPLX.PMD": a 2-byte header that
 * no reader interprets, then 8 maps, each a 22-byte name and 128 entries of 16 bytes. Names are
 * NUL-terminated text in their fields. Written and read by the setup program, read by the
 * manager, which skips the names. Usable from C and C++. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { MAP_FILE_MAPS = 8, MAP_FILE_ENTRIES = 128, MAP_FILE_KEEP = 255 };

#pragma pack(push, 1)

/* One key: its name and where its notes go (channel and port 255 = the message's own). */
typedef struct KeyMapFileKey {
    char name[13];
    uint8_t note;
    uint8_t channel;
    uint8_t port;
} KeyMapFileKey;

typedef struct KeyMapFileMap {
    char name[22];
    KeyMapFileKey keys[MAP_FILE_ENTRIES];
} KeyMapFileMap;

typedef struct KeyMapFile {
    uint8_t header[2];
    KeyMapFileMap maps[MAP_FILE_MAPS];
} KeyMapFile;

/* One program: its name and the program number sent instead. */
typedef struct ProgMapFileProgram {
    char name[15];
    uint8_t program;
} ProgMapFileProgram;

typedef struct ProgMapFileMap {
    char name[22];
    ProgMapFileProgram programs[MAP_FILE_ENTRIES];
} ProgMapFileMap;

typedef struct ProgMapFile {
    uint8_t header[2];
    ProgMapFileMap maps[MAP_FILE_MAPS];
} ProgMapFile;

#pragma pack(pop)

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(KeyMapFileKey) == 16 && offsetof(KeyMapFileKey, note) == 13);
static_assert(offsetof(KeyMapFileKey, channel) == 14 && offsetof(KeyMapFileKey, port) == 15);
static_assert(sizeof(KeyMapFileMap) == 2070 && offsetof(KeyMapFileMap, keys) == 22);
static_assert(sizeof(KeyMapFile) == 16562 && offsetof(KeyMapFile, maps) == 2);
static_assert(sizeof(ProgMapFileProgram) == 16 && offsetof(ProgMapFileProgram, program) == 15);
static_assert(sizeof(ProgMapFileMap) == 2070 && offsetof(ProgMapFileMap, programs) == 22);
static_assert(sizeof(ProgMapFile) == 16562 && offsetof(ProgMapFile, maps) == 2);
#endif

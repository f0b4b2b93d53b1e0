/* The byte ring shared by a client and the manager: its block header, the records it carries,
 * and the index helpers both sides use. Usable from C and C++. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <atomic>
extern "C" {
#endif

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

#pragma pack(pop)

/* Records in a ring. A message record is its status, the port, the due or arrival time (4 bytes
 * little-endian, only in the rings of timed clients), then the data bytes: as many as
 * midi_data_length gives for a channel status, any number below 0x80 after 0xF0..0xFF. Bytes
 * below 0x80 where a record begins continue the record last taken out. 0xFC alone ends a
 * client's output for a run. */
enum {
    RINGBUF_HEADER_SIZE = 14,
    RINGBUF_DATA_END = 0xFC,
    RINGBUF_RECORD_PORT = 1, /* offset of the port byte in a message record */
    RINGBUF_RECORD_TIME = 2, /* offset of the time in a timed record */
    RINGBUF_TIME_SIZE = 4
};

/* Bytes a ring's owner allocates for a ring of size data bytes. */
#define RINGBUF_BLOCK_SIZE(size) ((size_t)RINGBUF_HEADER_SIZE + (size_t)(size) + 1u)

/* The data bytes of a ring. */
static inline uint8_t* ringbuf_data(RINGBUF* ring) {
    return (uint8_t*)ring + RINGBUF_HEADER_SIZE;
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

static_assert(sizeof(RINGBUF) == RINGBUF_HEADER_SIZE);
static_assert(offsetof(RINGBUF, size) == 0 && offsetof(RINGBUF, write) == 2);
static_assert(offsetof(RINGBUF, read) == 4 && offsetof(RINGBUF, last_port) == 6);
static_assert(offsetof(RINGBUF, reserved) == 8);
static_assert(RINGBUF_BLOCK_SIZE(800) == 815 && RINGBUF_BLOCK_SIZE(0x4000) == 16399);

namespace layouts::ring {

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
// An index a reader can follow: inside the ring. A write index outside it means the block is
// not a ring (or not one of this size) and nothing in it can be read.
constexpr bool index_valid(uint16_t index, uint16_t size) {
    return index < size;
}

// Bytes of a message record before its data: status, port, and the time for timed clients.
constexpr int record_header_size(bool timed) {
    return RINGBUF_RECORD_TIME + (timed ? RINGBUF_TIME_SIZE : 0);
}

} // namespace layouts::ring
#endif

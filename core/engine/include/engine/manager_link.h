// How the engine reaches the MIDI interface manager: the exports it calls, shared blocks for its
// rings and tempo buffer, and the notices the manager posts or sends to its window. One
// implementation goes through libmidiplx (the program), another through an in-process manager
// under the test clock; the engine never knows which.
#pragma once
#include <layouts/ring.h>
// The manager's API constants: client flags, settings selectors, notices.
#include <midiplx/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace virella {

struct ManagerNotice {
    uint16_t window = 0;
    uint16_t msg = 0;
    uint16_t wparam = 0;
    int64_t lparam = 0;
};

// Answers a notice the manager sends and waits for (PXM_CLOCKSTART, PXM_RELEASETEMPOMAP).
using SentNoticeHandler = std::function<int32_t(const ManagerNotice&)>;

class ManagerLink {
  public:
    virtual ~ManagerLink() = default;

    // Makes the manager's exports reachable; false when the library cannot be had.
    virtual bool load_library() = 0;
    virtual void free_library() {}
    // Whether the exports may be called from a thread other than the one that loaded the
    // library (the manager opened off a program's event loop).
    virtual bool callable_from_any_thread() const { return false; }

    // A ring of size data bytes in a block the manager can map, empty; null on failure.
    virtual RINGBUF* allocate_ring(uint16_t size) = 0;
    // A zeroed shared block of the given size; null on failure.
    virtual void* allocate_block(uint32_t bytes) = 0;
    virtual void free_block(void* block) = 0;
    // Keeps a block in memory for interrupt-time use; false when that fails.
    virtual bool page_lock(void* /*block*/) { return true; }
    virtual void page_unlock(void* /*block*/) {}

    virtual void set_sent_handler(uint16_t window, SentNoticeHandler handler) = 0;
    // Takes the next posted notice: 1 with a notice, 0 when none came within timeout_ms
    // (0: do not wait), -1 when the manager is gone.
    virtual int next_notice(ManagerNotice& out, int timeout_ms) = 0;

    // Milliseconds of the manager's time base, and a short wait that lets the manager work
    // (a bounded wait on the engine's side is built from these two).
    virtual uint32_t now_ms() = 0;
    virtual void idle() = 0;

    // The manager's exports the engine uses.
    virtual int16_t OPENMIDI(uint16_t instance, uint16_t window, int16_t flags, RINGBUF* in_ring,
                             RINGBUF* out_ring) = 0;
    virtual void CLOSEMIDI(int16_t handle) = 0;
    // length bounds what is read of message.
    virtual int16_t STOREMIDIOUT(int16_t handle, const uint8_t* message, int16_t port,
                                 size_t length) = 0;
    virtual int32_t INFOMIDI(int16_t selector) = 0;
    virtual void SETFLAGSMIDI(int16_t selector, uint16_t value) = 0;
    virtual int16_t STARTMIDICLOCK(int16_t from_zero) = 0;
    virtual int16_t STOPMIDICLOCK() = 0;
    virtual int16_t REWINDMIDI() = 0;
    virtual uint32_t SETMIDITICKPOSITION(uint32_t ticks) = 0;
    virtual uint32_t SETMIDIMSECPOSITION(uint32_t ms) = 0;
    virtual int16_t FASTFORWARDMIDI() = 0;
    virtual int16_t NORMFORWARDMIDI() = 0;
    virtual void CLOCKACKMIDI(int16_t handle) = 0;
    virtual int16_t SETMIDITEMPOMAP(int16_t handle, RINGBUF* buffer) = 0;
    virtual void SETMIDIINCHANNEL(int16_t port, int16_t channel) = 0;
    virtual int16_t SETMIDIINTHRU(int16_t in_port, int16_t out_port) = 0;
    // buffer: at least 15 bytes.
    virtual int16_t GETMIDIPORTNAME(char* buffer, int16_t port, int16_t input) = 0;
};

} // namespace virella

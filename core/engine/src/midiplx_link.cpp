/*
 * Carries the engine's manager calls to the MIDIPLX library, mostly one to one. Storing a message
 * is the exception: the library call takes no length, so the length is checked or the message
 * bounded first, depending on whether the client's records carry a time, which is noted when the
 * client opens. Notices come back in two ways, by polling next_notice or through window_proc,
 * which looks up the handler registered for the window. One mutex guards both maps.
 */
#include "engine/midiplx_link.h"

#include <midiplx/midiplx.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace virella {

namespace {

class MidiplxLink : public ManagerLink {
  public:
    // Withdraws every registered window, since the library holds a pointer to this object as their
    // context.
    ~MidiplxLink() override {
        for (auto& [window, handler] : handlers_) SETMIDIWINDOWPROC(window, nullptr, nullptr);
    }

    bool load_library() override { return true; } // linked with the program

    RINGBUF* allocate_ring(uint16_t size) override { return ALLOCMIDIRING(size); }
    void* allocate_block(uint32_t bytes) override {
        void* block = ALLOCMIDIBLOCK(bytes);
        // Callers get zeroed memory; a failed allocation is passed on as null.
        if (block) std::memset(block, 0, bytes);
        return block;
    }
    void free_block(void* block) override { FREEMIDIBLOCK(block); }

    // The map is changed before the library is told, so a window's procedure is not registered
    // before its handler is in place. A second handler for the same window replaces the first.
    void set_sent_handler(uint16_t window, SentNoticeHandler handler) override {
        std::lock_guard lock(mutex_);
        if (handler) {
            handlers_[window] = std::move(handler);
            SETMIDIWINDOWPROC(window, &MidiplxLink::window_proc, this);
        } else {
            handlers_.erase(window);
            SETMIDIWINDOWPROC(window, nullptr, nullptr);
        }
    }

    // out is written only when the result is 1; any other result goes back unchanged and leaves
    // out alone.
    int next_notice(ManagerNotice& out, int timeout_ms) override {
        MIDINOTICE n{};
        const int r = GETMIDINOTICE(&n, timeout_ms);
        if (r == 1) out = ManagerNotice{n.window, n.msg, n.wparam, n.lparam};
        return r;
    }

    // The 32-bit count wraps after about 49.7 days. Differences taken in uint32_t, as in
    // wait_for_room, stay right across the wrap.
    uint32_t now_ms() override {
        using namespace std::chrono;
        return uint32_t(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    // Gives up the processor for a moment, so a waiting loop does not spin.
    void idle() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

    int16_t OPENMIDI(uint16_t instance, uint16_t window, int16_t flags, RINGBUF* in_ring,
                     RINGBUF* out_ring) override {
        const int16_t handle = ::OPENMIDI(instance, window, flags, in_ring, out_ring);
        if (handle >= MIDIPLX_HANDLE_BASE) {
            std::lock_guard lock(mutex_);
            // Noted only for handles that opened, since STOREMIDIOUT needs it to know how long a
            // record's head is.
            timed_[handle] = (flags & (CF_TICKTIME | CF_MSECTIME)) != 0;
        }
        return handle;
    }
    void CLOSEMIDI(int16_t handle) override {
        ::CLOSEMIDI(handle);
        std::lock_guard lock(mutex_);
        timed_.erase(handle);
    }
    // Returns the bytes taken from the message; 0 also means that it was refused here, before
    // reaching the manager.
    int16_t STOREMIDIOUT(int16_t handle, const uint8_t* message, int16_t port,
                         size_t length) override {
        if (!message || length == 0) return 0;
        const uint8_t status = message[0];
        // The end marker is a single byte even on a timed client, so it must go out before the
        // length check, which would refuse it.
        if (status == RINGBUF_DATA_END) return ::STOREMIDIOUT(handle, message, port);
        if (status >= 0x80) {
            // The manager takes the record's head (and a channel message whole) from the
            // message: refused when the message is shorter.
            const int fixed = midi_data_length(status);
            // A note-on has two data bytes: an untimed client needs 1 + 2 = 3 bytes, a timed one
            // four more for the time stamp, 7 in all. A status without a fixed length gives a
            // negative count, taken as 0 here.
            const size_t head =
                1 + (timed(handle) ? RINGBUF_TIME_SIZE : 0) + size_t(std::max(fixed, 0));
            if (length < head) return 0;
            if (fixed >= 0) return ::STOREMIDIOUT(handle, message, port);
        }
        // Takes exclusive starts and bare runs of data bytes, whose end the manager finds only by
        // meeting a status byte.
        return store_variable(handle, {message, length}, port);
    }
    // The leading :: in these forwarding methods picks the library function; without it the method
    // would call itself.
    int32_t INFOMIDI(int16_t selector) override { return ::INFOMIDI(selector); }
    void SETFLAGSMIDI(int16_t selector, uint16_t value) override {
        ::SETFLAGSMIDI(selector, value);
    }
    int16_t STARTMIDICLOCK(int16_t from_zero) override { return ::STARTMIDICLOCK(from_zero); }
    int16_t STOPMIDICLOCK() override { return ::STOPMIDICLOCK(); }
    int16_t REWINDMIDI() override { return ::REWINDMIDI(); }
    uint32_t SETMIDITICKPOSITION(uint32_t ticks) override { return ::SETMIDITICKPOSITION(ticks); }
    uint32_t SETMIDIMSECPOSITION(uint32_t ms) override { return ::SETMIDIMSECPOSITION(ms); }
    int16_t FASTFORWARDMIDI() override { return ::FASTFORWARDMIDI(); }
    int16_t NORMFORWARDMIDI() override { return ::NORMFORWARDMIDI(); }
    void CLOCKACKMIDI(int16_t handle) override { ::CLOCKACKMIDI(handle); }
    int16_t SETMIDITEMPOMAP(int16_t handle, RINGBUF* buffer) override {
        return ::SETMIDITEMPOMAP(handle, buffer);
    }
    void SETMIDIINCHANNEL(int16_t port, int16_t channel) override {
        ::SETMIDIINCHANNEL(port, channel);
    }
    int16_t SETMIDIINTHRU(int16_t in_port, int16_t out_port) override {
        return ::SETMIDIINTHRU(in_port, out_port);
    }
    int16_t GETMIDIPORTNAME(char* buffer, int16_t port, int16_t input) override {
        return ::GETMIDIPORTNAME(buffer, port, input);
    }

  private:
    // An unknown handle is taken as timed, the longer record.
    bool timed(int16_t handle) {
        // The mutex is not recursive, so this must not be called with it already held.
        std::lock_guard lock(mutex_);
        auto it = timed_.find(handle);
        return it == timed_.end() || it->second;
    }

    // The manager copies a variable record's bytes up to the first status byte: the message
    // goes with a status byte after its last byte, so that nothing past it is read. That byte
    // counts as consumed when the copy reaches it, so the count is kept within the message.
    int16_t store_variable(int16_t handle, std::span<const uint8_t> message, int16_t port) {
        std::vector<uint8_t> bounded(message.begin(), message.end());
        bounded.push_back(0xF7);
        const int16_t consumed = ::STOREMIDIOUT(handle, bounded.data(), port);
        // For F0 01 02 F7, store_whole sends the data run 01 02 by itself. If the manager counts 3
        // with the added byte, the cap makes it 2; otherwise store_whole would step over the real
        // F7 and never store it.
        return int16_t(std::min<size_t>(size_t(consumed), message.size()));
    }

    // Static because the library calls it as a plain function; context brings back the object
    // given at registration.
    static int32_t window_proc(void* context, uint16_t window, uint16_t msg, uint16_t wparam,
                               int64_t lparam) {
        auto* self = static_cast<MidiplxLink*>(context);
        SentNoticeHandler handler;
        {
            std::lock_guard lock(self->mutex_);
            auto it = self->handlers_.find(window);
            if (it == self->handlers_.end()) return 0;
            // Copied so that it runs outside the lock. A handler that stores a message reaches
            // timed(), which takes the same mutex, and one that removes itself does not destroy
            // the copy being run.
            handler = it->second;
        }
        return handler(ManagerNotice{window, msg, wparam, lparam});
    }

    std::mutex mutex_;
    std::map<uint16_t, SentNoticeHandler> handlers_;
    std::map<int16_t, bool> timed_; // the open clients: whether their records carry a time
};

} // namespace

std::unique_ptr<ManagerLink> make_midiplx_link() {
    return std::make_unique<MidiplxLink>();
}

} // namespace virella

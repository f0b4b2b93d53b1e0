// A device's own thread for what is sent to it. Senders (the manager's timer thread among them)
// push each message into a preallocated lock-free ring and ring a doorbell; the device's thread
// hands the messages to the system in the order they were queued and tells a long message's
// handle when it is done. A sender never waits for the system and never allocates.
#pragma once
#include "mm_devices.h"

#include "platform/mpsc_queue.h"

#include <condition_variable>
#include <thread>

namespace mmsystem {

struct QueuedSend {
    enum Kind : uint8_t { short_message, long_message, reset };
    uint64_t sent_ns = 0;           // platform::now_ns() when it was sent
    OutputHandle* handle = nullptr; // long_message: told when done
    MIDIHDR* header = nullptr;      // long_message
    uint64_t fence = 0;             // reset: the number its waiter waits for
    Kind kind = short_message;
    uint8_t count = 0;
    uint8_t bytes[3]{};
};

// What the device's thread does with each message, in queue order, on that thread only.
class SendTarget {
  public:
    virtual ~SendTarget() = default;
    virtual void deliver_short(const uint8_t* bytes, size_t count, uint64_t sent_ns) = 0;
    virtual void deliver_long(const uint8_t* bytes, size_t count, uint64_t sent_ns) = 0;
    virtual void deliver_reset() {}
};

class SendQueue {
  public:
    static constexpr size_t capacity = 1024;
    explicit SendQueue(const char* device) : device_(device) {}
    ~SendQueue() { stop(); }
    SendQueue(const SendQueue&) = delete;
    SendQueue& operator=(const SendQueue&) = delete;

    // Starts the device's thread; messages sent before it are taken and dropped, as a closed
    // device takes them.
    void start(SendTarget& target);
    // Delivers everything queued, then ends the thread.
    void stop();

    // Any thread, real-time safe. False when the ring is full: nothing was queued.
    bool push_short(const uint8_t* bytes, size_t count);
    // LongSend::kept: the handle hears long_done from the device's thread.
    LongSend push_long(OutputHandle& handle, MIDIHDR* header);
    // Not for real-time callers: queues a reset behind what is queued and waits (at most a
    // few seconds) until the device's thread has delivered everything before it.
    void reset();

  private:
    bool push(const QueuedSend& send);
    void run();
    void deliver(const QueuedSend& send);

    const char* device_;
    SendTarget* target_ = nullptr;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    platform::MpscQueue<QueuedSend, capacity> ring_;
    platform::Doorbell bell_;
    std::thread thread_;
    std::mutex reset_mutex_; // one reset at a time, so fences pass in the order they are numbered
    std::mutex fence_mutex_;
    std::condition_variable fence_passed_;
    uint64_t fences_queued_ = 0;
    uint64_t fences_passed_ = 0;
};

} // namespace mmsystem

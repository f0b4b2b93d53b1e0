/*
 * Moves sends from any thread to one device thread through a ring, and lets a reset wait until the
 * queue has drained up to it. The push functions stamp the time, queue and ring the bell; run()
 * pops and deliver() calls the target. Fence numbers link a waiting reset() to its delivery.
 * start() must come before sends can have effect, and the target must stay valid until stop()
 * returns.
 */
#include "send_queue.h"

#include "mmsystem/mm_virtual.h"
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace mmsystem {
namespace {

std::atomic<DeliveryProbe> delivery_probe{nullptr};

constexpr int idle_wait_ms = 200; // a backstop: the doorbell wakes the thread for work
constexpr auto reset_time_out = std::chrono::seconds(5);

} // namespace

void set_delivery_probe(DeliveryProbe probe) {
    delivery_probe.store(probe);
}

void SendQueue::start(SendTarget& target) {
    stop();
    // The target is set before the thread exists, since run() uses it without a lock.
    target_ = &target;
    stopping_.store(false);
    running_.store(true);
    thread_ = std::thread([this] { run(); });
}

void SendQueue::stop() {
    if (!thread_.joinable()) return;
    stopping_.store(true);
    bell_.ring_always();
    // The thread still delivers through target_ while it drains, so the target is cleared only
    // after the join.
    thread_.join();
    running_.store(false);
    target_ = nullptr;
}

bool SendQueue::push(const QueuedSend& send) {
    if (!running_.load(std::memory_order_acquire)) return true; // a closed device takes all
    if (!ring_.push(send)) return false;
    bell_.ring();
    return true;
}

bool SendQueue::push_short(const uint8_t* bytes, size_t count) {
    QueuedSend send;
    send.sent_ns = platform::now_ns();
    // At most three bytes fit; a count of 5 would queue the first three.
    send.count = uint8_t(std::min<size_t>(count, sizeof send.bytes));
    std::memcpy(send.bytes, bytes, send.count);
    return push(send);
}

LongSend SendQueue::push_long(OutputHandle& handle, MIDIHDR* header) {
    // With done, the caller must complete the header itself, as midiOutLongMsg does. With kept,
    // only the pointer is queued, so header and data must stay valid until long_done.
    if (!running_.load(std::memory_order_acquire)) return LongSend::done;
    QueuedSend send;
    send.kind = QueuedSend::long_message;
    send.sent_ns = platform::now_ns();
    send.handle = &handle;
    send.header = header;
    return push(send) ? LongSend::kept : LongSend::full;
}

void SendQueue::reset() {
    if (!running_.load(std::memory_order_acquire)) return;
    if (std::this_thread::get_id() == thread_.get_id()) {
        // From a done callback on the device's own thread: what is queued is behind it.
        target_->deliver_reset();
        return;
    }
    std::lock_guard order(reset_mutex_);
    QueuedSend send;
    send.kind = QueuedSend::reset;
    send.sent_ns = platform::now_ns();
    {
        std::lock_guard lock(fence_mutex_);
        // If four resets were numbered before, this one gets 5 and waits until fences_passed_
        // reaches 5.
        send.fence = ++fences_queued_;
    }
    const auto deadline = std::chrono::steady_clock::now() + reset_time_out;
    std::unique_lock lock(fence_mutex_);
    // Each wait releases fence_mutex_ for up to a millisecond, so the device's thread can pass an
    // earlier fence. After five seconds it gives up with nothing queued.
    while (!ring_.push(send)) {
        // Full: the device's thread is behind; let it take some before trying again.
        if (fence_passed_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                                  std::chrono::milliseconds(1))) ==
                std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline)
            return;
    }
    bell_.ring_always();
    fence_passed_.wait_until(lock, deadline, [&] { return fences_passed_ >= send.fence; });
}

void SendQueue::deliver(const QueuedSend& send) {
    const DeliveryProbe probe = delivery_probe.load(std::memory_order_relaxed);
    switch (send.kind) {
    case QueuedSend::short_message:
        if (probe) probe(device_, send.bytes, send.count);
        target_->deliver_short(send.bytes, send.count, send.sent_ns);
        break;
    case QueuedSend::long_message:
        if (probe) probe(device_, send.header->data, send.header->buffer_length);
        target_->deliver_long(send.header->data, send.header->buffer_length, send.sent_ns);
        // Last, because the client may reuse the buffer as soon as it is told.
        send.handle->long_done(send.header);
        break;
    case QueuedSend::reset: {
        target_->deliver_reset();
        std::lock_guard lock(fence_mutex_);
        fences_passed_ = send.fence;
        fence_passed_.notify_all();
        break;
    }
    }
}

void SendQueue::run() {
    QueuedSend send;
    for (;;) {
        while (ring_.pop(send)) deliver(send);
        if (stopping_.load()) {
            while (ring_.pop(send)) deliver(send);
            return;
        }
        bell_.arm();
        // Looks again after arming: a message pushed between the empty pop and arm() might
        // otherwise sit until the wait times out.
        if (ring_.pop(send)) {
            deliver(send);
            continue;
        }
        bell_.wait(idle_wait_ms);
    }
}

} // namespace mmsystem

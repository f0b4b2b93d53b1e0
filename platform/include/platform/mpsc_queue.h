// A bounded queue that any number of threads push into without a lock and one thread drains:
// for real-time paths (the manager's tick, a driver's send) that hand work to a plain thread.
// All cells are allocated up front; push never allocates, never blocks and fails when full.
#pragma once
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <type_traits>
#include <unistd.h>

namespace platform {

template <typename T, size_t Capacity> class MpscQueue {
    static_assert((Capacity & (Capacity - 1)) == 0, "capacity is a power of two");
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    MpscQueue() : cells_(new Cell[Capacity]) {
        for (size_t i = 0; i < Capacity; ++i)
            cells_[i].sequence.store(i, std::memory_order_relaxed);
    }
    MpscQueue(const MpscQueue&) = delete;
    MpscQueue& operator=(const MpscQueue&) = delete;

    // Any thread. False when the queue is full (the item is not queued).
    bool push(const T& item) {
        size_t at = head_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[at & (Capacity - 1)];
            const size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto lag = intptr_t(sequence) - intptr_t(at);
            if (lag == 0) {
                if (head_.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) {
                    cell.item = item;
                    cell.sequence.store(at + 1, std::memory_order_release);
                    return true;
                }
            } else if (lag < 0) {
                return false;
            } else {
                at = head_.load(std::memory_order_relaxed);
            }
        }
    }

    // The one reading thread. False when nothing (completely pushed) is waiting.
    bool pop(T& out) {
        Cell& cell = cells_[tail_ & (Capacity - 1)];
        const size_t sequence = cell.sequence.load(std::memory_order_acquire);
        if (intptr_t(sequence) - intptr_t(tail_ + 1) < 0) return false;
        out = cell.item;
        cell.sequence.store(tail_ + Capacity, std::memory_order_release);
        ++tail_;
        return true;
    }

  private:
    struct Cell {
        std::atomic<size_t> sequence;
        T item;
    };
    std::unique_ptr<Cell[]> cells_;
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) size_t tail_ = 0;
};

// Wakes a sleeping reader with as few system calls as the traffic allows: the reader arms the
// bell before it sleeps; a writer rings (one eventfd write) only when it was armed.
class Doorbell {
  public:
    Doorbell() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Doorbell() {
        if (fd_ >= 0) close(fd_);
    }
    Doorbell(const Doorbell&) = delete;
    Doorbell& operator=(const Doorbell&) = delete;
    int fd() const { return fd_; } // readable once rung: for poll
    // Any thread: one write when the reader is armed, nothing otherwise.
    void ring() {
        if (!armed_.exchange(false)) return;
        const uint64_t one = 1;
        [[maybe_unused]] auto n = write(fd_, &one, sizeof one);
    }
    // Always writes: for a writer that is not on a real-time path and must not be missed.
    void ring_always() {
        armed_.store(false);
        const uint64_t one = 1;
        [[maybe_unused]] auto n = write(fd_, &one, sizeof one);
    }
    // The reader: arm, look for work once more, then wait (poll on fd() or wait()).
    void arm() { armed_.store(true); }
    // Waits until rung or timeout_ms pass (< 0: no bound); clears the bell.
    void wait(int timeout_ms) {
        pollfd p{fd_, POLLIN, 0};
        int r;
        do r = poll(&p, 1, timeout_ms);
        while (r < 0 && errno == EINTR);
        clear();
    }
    void clear() {
        uint64_t count;
        [[maybe_unused]] auto n = read(fd_, &count, sizeof count);
        armed_.store(false);
    }

  private:
    int fd_ = -1;
    std::atomic<bool> armed_{false};
};

} // namespace platform

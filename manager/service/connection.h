// One client program connected to the service.
#pragma once
#include "channel.h"
#include "midiplx/core.h"
#include "sent_notes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace midiplx::service {

class Service;

// Real time on CLOCK_MONOTONIC, as both ends of the socket read it.
uint64_t monotonic_ns();

// How much a program may leave unread before its notices are dropped, and before it is cut
// off, and how long its queue may stay untouched before it is cut off.
struct OutboxLimits {
    size_t notices_bytes = 64 * 1024;
    size_t total_bytes = 4 * 1024 * 1024;
    uint64_t stall_ns = 20'000'000'000;
};

class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(Service& service, int fd, int pid);
    ~Connection();
    // Starts its threads; false (and finished at once) when they cannot be made.
    bool start();
    // True once the program has gone and its clients are closed.
    bool finished() const { return finished_; }
    int pid() const { return pid_; }
    int fd() const { return fd_; }

    // Service → client records. None of them blocks: what the socket cannot take at once
    // waits in this program's queue for the I/O thread. A notice is dropped when the queue is
    // long; any other record past the bound cuts the program off. False when not queued.
    bool queue(ipc::Kind kind, uint32_t seq, const void* fixed, size_t fixed_size,
               const void* payload = nullptr, size_t payload_size = 0, bool droppable = false);
    void post(uint16_t local_window, uint16_t msg, uint16_t wparam, int64_t lparam,
              uint64_t time_ns);
    // Queues a record and waits (at most timeout_ms) for the program's answer.
    std::optional<int64_t> exchange(ipc::Kind kind, const void* fixed, size_t fixed_size,
                                    const void* payload, size_t payload_size, int timeout_ms);

    // For the I/O thread: whether records wait; send what the socket takes; cut off a program
    // whose queue has not moved for too long.
    bool has_output() const { return has_output_.load(std::memory_order_acquire); }
    void flush();
    void check_stall(uint64_t now_ns);
    uint64_t dropped_notices() const { return dropped_.load(); }

  private:
    struct Client {
        int16_t flags = 0;
        ipc::MappedBlock in, out;
    };
    struct TempoBlock {
        dev_t device = 0;
        ino_t inode = 0;
        ipc::MappedBlock block;
    };
    void read_loop();
    void work_loop();
    void handle_call(const ipc::Packet& packet);
    static bool answers_at_once(const ipc::Packet& packet);
    int64_t dispatch(const ipc::Call& call, const ipc::Packet& packet, std::vector<uint8_t>& out);
    int64_t open_client(const ipc::Call& call, const ipc::Packet& packet);
    void close_client(int16_t handle);
    int64_t set_tempo_map(const ipc::Call& call, const ipc::Packet& packet);
    RINGBUF* map_tempo_block(int fd, int64_t ring_size);
    void unmap_unused_tempo_blocks();
    bool owns(int64_t handle) const;
    void close_everything();
    void cut_off();
    int send_front_locked();

    Service& service_;
    int fd_;
    int pid_;
    OutboxLimits limits_;
    std::thread reader_, worker_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<ipc::Packet> calls_;
    std::map<uint32_t, std::optional<int64_t>> waiting_; // seq → answer
    uint32_t next_seq_ = 1;
    bool gone_ = false;
    bool busy_ = false; // a call of this program is running
    std::atomic<bool> finished_{false};
    std::map<int16_t, Client> clients_;
    // One bit per client handle of this program (handle - MIDIPLX_HANDLE_BASE): the check
    // every call makes, without a lock.
    std::atomic<uint32_t> owned_{0};
    std::vector<TempoBlock> tempo_maps_; // under mutex_
    bool setup_window_ = false;
    SentNotes sent_notes_; // worker and reader calls; serialised by the call order

    // The outgoing queue.
    std::mutex out_mutex_;
    std::deque<std::vector<uint8_t>> outbox_;
    size_t outbox_bytes_ = 0;
    uint64_t stalled_since_ = 0; // when the queue last moved while not empty
    std::atomic<bool> has_output_{false};
    std::atomic<uint64_t> dropped_{0};
};

} // namespace midiplx::service

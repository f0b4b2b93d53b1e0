// One client program connected to the service.
#pragma once
#include "channel.h"
#include "midiplx/core.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace midiplx::service {

class Service;

// Real time on CLOCK_MONOTONIC, as both ends of the socket read it.
uint64_t monotonic_ns();

class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(Service& service, int fd, int pid);
    ~Connection();
    void start();
    // True once the program has gone and its clients are closed.
    bool finished() const { return finished_; }
    int pid() const { return pid_; }
    int fd() const { return fd_; }

    // Service → client records. post never blocks; exchange waits for the answer.
    void post(uint16_t local_window, uint16_t msg, uint16_t wparam, int64_t lparam);
    std::optional<int64_t> exchange(ipc::Kind kind, const void* fixed, size_t fixed_size,
                                    const void* payload, size_t payload_size, int timeout_ms);

  private:
    struct Client {
        int16_t flags = 0;
        ipc::MappedBlock in, out;
    };
    void read_loop();
    void work_loop();
    void handle_call(const ipc::Packet& packet);
    static bool answers_at_once(const ipc::Packet& packet);
    int64_t dispatch(const ipc::Call& call, const ipc::Packet& packet, std::vector<uint8_t>& out);
    int64_t open_client(const ipc::Call& call, const ipc::Packet& packet);
    void close_client(int16_t handle);
    int64_t set_tempo_map(const ipc::Call& call, const ipc::Packet& packet);
    bool owns(int64_t handle) const;
    void close_everything();

    Service& service_;
    int fd_;
    int pid_;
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
    std::vector<ipc::MappedBlock> tempo_maps_;
    bool setup_window_ = false;
};

} // namespace midiplx::service

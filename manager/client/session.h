// This program's connection to the manager service: calls with their results, the notice
// queue of its windows, and answers to what the service sends. One per process.
#pragma once
#include "channel.h"
#include "midiplx/midiplx.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace midiplx::client {

struct CallResult {
    bool ok = false;       // false: no service, or it went away before answering
    bool hopeless = false; // no retry can reach a service (e.g. the runtime directory)
    int64_t value = 0;
    std::vector<uint8_t> payload;
};

class Session {
  public:
    static Session& instance();
    ~Session();

    // start: launch the service when none is running (OPENMIDI and SETSETUPMIDI do).
    CallResult call(uint16_t ordinal, std::initializer_list<int64_t> args, bool start = false,
                    const void* payload = nullptr, size_t payload_size = 0,
                    const std::vector<int>& fds = {});

    // Counts the connections lost: what was opened under an older count is gone with them.
    uint32_t epoch() const { return epoch_.load(std::memory_order_acquire); }
    // Why the last attempt to reach the manager failed, or "".
    std::string last_error();

    void set_window_proc(uint16_t window, MIDIWNDPROC proc, void* context);
    void set_presenter(const MIDIPRESENTER* presenter);
    int notice_fd();
    int get_notice(MIDINOTICE& out, int timeout_ms);

  private:
    Session();
    bool connect_locked(bool start);
    bool connect_to_locked(const std::string& dir, bool start);
    std::chrono::milliseconds call_timeout(uint16_t ordinal) const;
    void disconnect_locked();
    void read_loop(int fd);
    void handle_incoming(const ipc::Packet& p); // a send or a present, answered
    void present(const ipc::Packet& p);
    bool run_incoming_locked(std::unique_lock<std::mutex>& lock);
    void signal_notice_locked();
    void clear_signal_if_idle_locked();

    std::recursive_mutex call_mutex_; // one call at a time; window procs may call again
    std::mutex mutex_;                // everything below
    std::condition_variable cv_;
    int fd_ = -1;
    int event_fd_ = -1;
    std::thread reader_;
    uint32_t next_seq_ = 1;
    std::map<uint32_t, std::optional<CallResult>> results_;
    std::deque<MIDINOTICE> notices_;
    std::deque<ipc::Packet> incoming_; // sends and presents waiting for a thread to answer
    int waiting_calls_ = 0;
    bool lost_ = false; // a connection was lost: only a start reconnects
    std::atomic<uint32_t> epoch_{0};
    std::chrono::steady_clock::time_point activity_; // the last record from the service
    std::string error_;
    bool hopeless_ = false; // the last failure cannot pass by itself
    std::map<uint16_t, std::pair<MIDIWNDPROC, void*>> procs_;
    MIDIPRESENTER presenter_{};
    bool have_presenter_ = false;
};

// Starts midiplxd detached, found beside this library, by $VIRELLA_MIDIPLXD, or installed.
bool spawn_service(const std::string& runtime_dir);

} // namespace midiplx::client

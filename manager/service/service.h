// midiplxd's heart: the one manager of the machine, hosted for every client program that
// connects to the local socket. Each connection has a reader thread (records in, answers to the
// service's sent notices) and a worker thread (its calls, in order, into the manager core, which
// serialises them with the timer and the drivers). The I/O thread (run) accepts programs,
// delivers the notices the timer posts, and sends what a program's socket could not take.
#pragma once
#include "channel.h"
#include "midiplx/core.h"
#include "platform/mpsc_queue.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace midiplx::service {

struct Options {
    std::string runtime_dir;    // where the socket and the lock live
    int send_timeout_ms = 2000; // how long a sent notice waits for a client's answer
    int ask_timeout_ms = 120000;
    int idle_exit_ms = 2000; // exit when no program has connected for this long
};

class Connection;

class Service : public Host {
  public:
    explicit Service(Options options);
    ~Service() override;
    // Serves until the manager has shut down after its last client, or idle_exit_ms pass
    // with no connection. Returns the process exit code.
    int run(int listen_fd);
    void request_stop() { stop_ = true; }

    // Host.
    void post_message(uint16_t window, uint16_t msg, uint16_t wparam, int64_t lparam) override;
    // False when the notice queue of the timer and the drivers is full: the notice is dropped,
    // and a time notice is posted again later.
    bool try_post_message(uint16_t window, uint16_t msg, uint16_t wparam,
                          int64_t lparam) override;
    int32_t send_message(uint16_t window, uint16_t msg, uint16_t wparam, int64_t lparam) override;
    void yield() override;
    Presenter& presenter() override;
    int64_t buffer_token(const RINGBUF* buffer) override;

    Manager& manager() { return *manager_; }
    const Options& options() const { return options_; }

    // Window numbers as the manager sees them: one per (connection, client window).
    uint16_t global_window(Connection& connection, uint16_t local);
    void release_windows(Connection& connection);
    void set_buffer_token(const RINGBUF* buffer, int64_t token);
    void forget_buffer_token(const RINGBUF* buffer);
    // Every call runs inside enter_call/leave_call. Once the service has decided to end,
    // enter_call refuses: the program's library then starts the next service.
    bool enter_call();
    void leave_call();
    // Messages of the MIDI devices (the built-in synthesizer rendering into a file, ...): kept
    // until a program's call can show them to it.
    static void keep_device_message(const char* caption, const char* text);
    void show_device_messages();
    // Makes the I/O thread look at the connections' queues again.
    void wake_io() { bell_.ring_always(); }
    uint64_t dropped_notices() const { return dropped_.load(); }

  private:
    struct WindowEntry {
        std::shared_ptr<Connection> connection;
        uint16_t local = 0;
    };
    // A notice posted where no program's call runs (the timer, a driver's input): queued
    // without a lock and delivered by the I/O thread.
    struct PendingNotice {
        uint16_t window, msg, wparam;
        int64_t lparam;
        uint64_t time_ns;
    };
    void deliver(const PendingNotice& n);
    bool deliver_pending();
    void accept_one(int listen_fd);
    void serve_io(int listen_fd);
    std::shared_ptr<Connection> find_window(uint16_t window, uint16_t& local);
    void reap_connections();
    bool should_exit(int64_t idle_ms);
    size_t connection_count();
    // Programs of one user rarely number more than a few; a flood is cut off here.
    static constexpr size_t max_connections = 64;

    Options options_;
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<Manager> manager_;
    std::mutex mutex_; // connections, windows and tokens; never held across a blocking call
    std::vector<std::shared_ptr<Connection>> connections_;
    std::map<uint16_t, WindowEntry> windows_;
    uint16_t next_window_ = 1;
    std::map<const RINGBUF*, int64_t> tokens_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ever_initialised_{false};
    platform::MpscQueue<PendingNotice, 4096> pending_;
    platform::Doorbell bell_;
    std::atomic<uint64_t> dropped_{0};
    std::shared_mutex calls_gate_;
    bool closing_ = false; // under calls_gate_
};

// The connection whose call runs on this thread (for start-up's presenter), or null.
Connection* current_connection();

} // namespace midiplx::service

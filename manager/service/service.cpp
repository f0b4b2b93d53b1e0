#include "service.h"

#include "connection.h"
#include "forwarding_presenter.h"

#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace midiplx::service {

using namespace ipc;

namespace {
std::mutex device_messages_mutex;
std::vector<std::pair<std::string, std::string>> device_messages;
} // namespace

void Service::keep_device_message(const char* caption, const char* text) {
    std::lock_guard lock(device_messages_mutex);
    if (device_messages.size() < 64) device_messages.emplace_back(caption, text);
}

void Service::show_device_messages() {
    std::vector<std::pair<std::string, std::string>> shown;
    {
        std::lock_guard lock(device_messages_mutex);
        shown.swap(device_messages);
    }
    for (auto& [caption, text] : shown) presenter_->message_box(text, caption, mb_icon_information);
}

Service::Service(Options options)
    : options_(std::move(options)), presenter_(make_forwarding_presenter(options_.ask_timeout_ms)),
      manager_(std::make_unique<Manager>(*this)) {}

Service::~Service() {
    {
        std::lock_guard lock(mutex_);
        for (auto& c : connections_) shutdown(c->fd(), SHUT_RDWR);
    }
    for (;;) {
        reap_connections();
        {
            std::lock_guard lock(mutex_);
            if (connections_.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    manager_.reset();
}

void Service::accept_one(int listen_fd) {
    int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    if (peer_uid(fd) != int(getuid()) || connection_count() >= max_connections) {
        close(fd); // only this user's programs are served, and not without bound
        return;
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len);
    std::shared_ptr<Connection> c;
    try {
        c = std::make_shared<Connection>(*this, fd, cred.pid);
        std::lock_guard lock(mutex_);
        connections_.push_back(c);
    } catch (const std::exception&) {
        close(fd); // out of memory: this program is refused, the others are served
        return;
    }
    c->start(); // when its threads cannot be made it is finished at once and reaped
}

// One round of the I/O thread: waits for a program, a notice or a socket that has room again.
void Service::serve_io(int listen_fd) {
    std::vector<std::shared_ptr<Connection>> writers;
    {
        std::lock_guard lock(mutex_);
        for (auto& c : connections_)
            if (c->has_output()) writers.push_back(c);
    }
    std::vector<pollfd> fds{{listen_fd, POLLIN, 0}, {bell_.fd(), POLLIN, 0}};
    for (auto& c : writers) fds.push_back({c->fd(), POLLOUT, 0});
    bell_.arm();
    bool more = deliver_pending();
    int r = poll(fds.data(), nfds_t(fds.size()), more ? 0 : 100);
    if (r > 0 && (fds[1].revents & POLLIN)) bell_.clear();
    deliver_pending();
    if (r > 0 && (fds[0].revents & POLLIN)) accept_one(listen_fd);
    uint64_t now = monotonic_ns();
    for (size_t i = 0; i < writers.size(); ++i) {
        if (fds[2 + i].revents) writers[i]->flush();
        writers[i]->check_stall(now);
    }
}

bool Service::deliver_pending() {
    PendingNotice n;
    int count = 0;
    while (count < 1024 && pending_.pop(n)) {
        deliver(n);
        ++count;
    }
    return count == 1024;
}

void Service::deliver(const PendingNotice& n) {
    uint16_t local = 0;
    if (auto c = find_window(n.window, local)) c->post(local, n.msg, n.wparam, n.lparam, n.time_ns);
}

int Service::run(int listen_fd) {
    auto last_activity = std::chrono::steady_clock::now();
    while (!stop_) {
        try {
            serve_io(listen_fd);
        } catch (const std::exception&) {
            // Out of memory for one round: the programs already served keep their service.
        }
        reap_connections();
        if (connection_count() > 0) last_activity = std::chrono::steady_clock::now();
        auto idle_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - last_activity)
                           .count();
        if (should_exit(idle_ms)) break;
    }
    return 0;
}

size_t Service::connection_count() {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

bool Service::should_exit(int64_t idle_ms) {
    // Decided with no call running, so that no program is served by a service about to end.
    // (try_lock: a call that runs, even one nested in another, means "not now".)
    std::unique_lock gate(calls_gate_, std::try_to_lock);
    if (!gate.owns_lock() || manager_->initialised()) return false;
    // The manager has shut down after its last client (and no setup window remains).
    closing_ = ever_initialised_ || idle_ms >= options_.idle_exit_ms;
    return closing_;
}

bool Service::enter_call() {
    calls_gate_.lock_shared();
    if (!closing_) return true;
    calls_gate_.unlock_shared();
    return false;
}

void Service::leave_call() {
    if (manager_->initialised()) ever_initialised_ = true;
    calls_gate_.unlock_shared();
}

void Service::reap_connections() {
    std::vector<std::shared_ptr<Connection>> done;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if ((*it)->finished()) {
                done.push_back(*it);
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    done.clear(); // joins their threads outside the lock
}

uint16_t Service::global_window(Connection& connection, uint16_t local) {
    std::lock_guard lock(mutex_);
    for (auto& [id, entry] : windows_)
        if (entry.connection.get() == &connection && entry.local == local) return id;
    for (int tries = 0; tries < 65535; ++tries) {
        uint16_t id = next_window_++;
        if (next_window_ == 0) next_window_ = 1;
        if (id != 0 && !windows_.count(id)) {
            windows_[id] = {connection.shared_from_this(), local};
            return id;
        }
    }
    return 0;
}

void Service::release_windows(Connection& connection) {
    std::lock_guard lock(mutex_);
    for (auto it = windows_.begin(); it != windows_.end();)
        it = it->second.connection.get() == &connection ? windows_.erase(it) : std::next(it);
}

std::shared_ptr<Connection> Service::find_window(uint16_t window, uint16_t& local) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) return nullptr;
    local = it->second.local;
    return it->second.connection;
}

void Service::post_message(uint16_t window, uint16_t msg, uint16_t wparam, int64_t lparam) {
    try_post_message(window, msg, wparam, lparam);
}

bool Service::try_post_message(uint16_t window, uint16_t msg, uint16_t wparam, int64_t lparam) {
    PendingNotice n{window, msg, wparam, lparam, monotonic_ns()};
    // A program's own call delivers at once, so that its notices keep their order with the
    // call's result. Elsewhere (the timer's tick, a driver's input) this must take no lock
    // and make no system call but the doorbell's: the I/O thread delivers.
    if (current_connection()) {
        deliver(n);
        return true;
    }
    if (pending_.push(n)) {
        bell_.ring();
        return true;
    }
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
}

int32_t Service::send_message(uint16_t window, uint16_t msg, uint16_t wparam, int64_t lparam) {
    uint16_t local = 0;
    auto c = find_window(window, local);
    if (!c) return 0;
    Notice n{local, msg, wparam, 0, lparam, monotonic_ns()};
    auto answer = c->exchange(Kind::send, &n, sizeof n, nullptr, 0, options_.send_timeout_ms);
    return answer ? int32_t(*answer) : 0;
}

void Service::yield() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Presenter& Service::presenter() {
    return *presenter_;
}

int64_t Service::buffer_token(const RINGBUF* buffer) {
    std::lock_guard lock(mutex_);
    auto it = tokens_.find(buffer);
    return it == tokens_.end() ? 0 : it->second;
}

void Service::set_buffer_token(const RINGBUF* buffer, int64_t token) {
    std::lock_guard lock(mutex_);
    tokens_[buffer] = token;
}

void Service::forget_buffer_token(const RINGBUF* buffer) {
    std::lock_guard lock(mutex_);
    tokens_.erase(buffer);
}

} // namespace midiplx::service

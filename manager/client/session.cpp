/*
 * Keeps this program's connection to the midiplxd service and carries calls, notices and
 * presentation requests over it. A caller sends a numbered request and waits on a condition
 * variable, while a detached reader thread takes packets off the socket and fills in the matching
 * result. Requests that need the program's own procedures or presenter are queued and run on a
 * thread waiting in a call or fetching notices. One mutex guards the shared state; the methods
 * ending in _locked expect it held, and it is released while procedures and presenters run.
 */
#include "session.h"

#include "midiplx/core.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace midiplx::client {

using namespace ipc;

namespace {

// A program without a presenter of its own gets the manager's console presenter: the
// progress lines and the questions' defaults on standard error.
Presenter& console() {
    static Presenter* presenter = make_console_presenter().release(); // outlives exit
    return *presenter;
}
void console_create(void*, uint16_t owner) {
    console().create_dialog(owner);
}
void console_close(void*) {
    console().close_dialog();
}
void console_text(void*, int id, const char* text) {
    // An empty text is dropped instead of being passed on to the console.
    if (*text) console().set_item_text(id, text);
}
int console_ask(void*, const char* text, const char* caption, unsigned flags) {
    return console().ask(text, caption, flags);
}
void console_box(void*, const char* text, const char* caption, unsigned flags) {
    console().message_box(text, caption, flags);
}
const MIDIPRESENTER console_presenter = {nullptr,      console_create, console_close,
                                         console_text, console_ask,    console_box};

} // namespace

Session& Session::instance() {
    // Never destroyed: the reader thread may outlive static destruction at exit.
    static Session* session = new Session;
    return *session;
}

Session::Session() : presenter_(console_presenter) {}
Session::~Session() = default;

bool Session::connect_locked(bool start) {
    // After a lost connection the handles of this program mean nothing to any service: only a
    // call that opens the manager again connects.
    if (lost_ && !start) {
        error_ = "the MIDI interface manager has gone";
        return false;
    }
    std::string why;
    std::string dir = runtime_directory(&why);
    if (dir.empty()) {
        error_ = why;
        // Tells start_call that trying again will not help.
        hopeless_ = true;
        return false;
    }
    hopeless_ = false;
    return connect_to_locked(dir, start);
}

// Tries the socket first and starts a service only when nobody answers there, then polls every 10
// ms for up to 10 seconds. mutex_ stays held throughout.
bool Session::connect_to_locked(const std::string& dir, bool start) {
    std::string path = socket_path(dir);
    int fd = connect_socket(path);
    if (fd < 0 && start) {
        if (!spawn_service(dir)) {
            error_ = "cannot start midiplxd: it is neither beside libmidiplx, nor installed, nor "
                     "named by VIRELLA_MIDIPLXD";
            hopeless_ = true;
            return false;
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            fd = connect_socket(path);
        }
    }
    if (fd < 0) {
        error_ = start
                     ? "midiplxd did not start serving " + path + " (see " + dir + "/midiplxd.log)"
                     : "no MIDI interface manager serves " + path;
        return false;
    }
    Packet welcome;
    Hello hello{};
    // The service speaks first. A wrong packet, a short greeting or another protocol version ends
    // the attempt, and the socket and any descriptors received are closed.
    if (receive_packet(fd, welcome, 5000) != 1 || Kind(welcome.header.kind) != Kind::welcome ||
        !welcome.get(hello) || hello.version != protocol_version) {
        welcome.close_fds();
        close(fd);
        error_ = "the MIDI interface manager at " + path + " did not greet this program";
        return false;
    }
    // An empty error_ also lets read_loop see later whether a more exact reason for a loss has
    // been recorded.
    error_.clear();
    lost_ = false;
    activity_ = std::chrono::steady_clock::now();
    Hello mine{protocol_version, 0, getpid()};
    send_packet(fd, Kind::hello, 0, &mine, sizeof mine);
    // Made once and kept across connections, so a program that already watches the descriptor can
    // go on doing so.
    if (event_fd_ < 0) event_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    fd_ = fd;
    // From here on the reader owns the descriptor and closes it; other code at most shuts the
    // socket down.
    std::thread([this, fd] { read_loop(fd); }).detach();
    return true;
}

void Session::read_loop(int fd) {
    for (;;) {
        Packet p;
        if (receive_packet(fd, p) != 1) break;
        p.close_fds(); // the service sends no descriptors
        std::unique_lock lock(mutex_);
        activity_ = std::chrono::steady_clock::now();
        switch (Kind(p.header.kind)) {
        case Kind::result: {
            Result r{};
            auto it = results_.find(p.header.seq);
            // A result whose number has no slot belongs to no waiting call and is dropped.
            if (it == results_.end() || !p.get(r)) break;
            const uint8_t* extra = p.payload(sizeof r);
            it->second =
                CallResult{true, false, r.value, {extra, extra + p.payload_size(sizeof r)}};
            cv_.notify_all();
            break;
        }
        case Kind::post: {
            Notice n{};
            if (!p.get(n)) break;
            // Posts beyond 4096 waiting notices are dropped, which bounds the memory used for a
            // program that does not fetch them.
            if (notices_.size() < 4096)
                notices_.push_back({n.window, n.msg, n.wparam, n.lparam, n.time_ns});
            signal_notice_locked();
            cv_.notify_all();
            break;
        }
        case Kind::send:
        case Kind::present: {
            Notice n{};
            // A send to a window without a procedure, or a presentation while the console
            // presenter is in use, needs no thread of the program and is handled right here.
            // Anything else is queued.
            bool answered_here = Kind(p.header.kind) == Kind::send
                                     ? (p.get(n) && !procs_.count(n.window))
                                     : !have_presenter_;
            if (answered_here) {
                // handle_incoming locks mutex_ itself, so keeping it here would deadlock.
                lock.unlock();
                handle_incoming(p);
            } else {
                incoming_.push_back(std::move(p));
                signal_notice_locked();
                cv_.notify_all();
            }
            break;
        }
        default:
            break;
        }
    }
    std::lock_guard lock(mutex_);
    // Only the reader of the current connection may report its loss.
    if (fd_ == fd) {
        // The manager went (it died, or did not answer in time): everything opened through
        // this connection is gone with it, and the program is told.
        fd_ = -1;
        lost_ = true;
        // Records of rings opened under the old epoch stop matching, so nothing more is stored
        // into them.
        epoch_.fetch_add(1, std::memory_order_acq_rel);
        // Keeps the timeout text that call() may have set before it shut the socket down.
        if (error_.empty()) error_ = "the MIDI interface manager has gone";
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        uint64_t now = uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
        // Added whatever the queue length, so the limit on posts cannot swallow the news of the
        // loss.
        notices_.push_back({0, MIDI_MANAGER_GONE, 0, 0, now});
        signal_notice_locked();
    }
    close(fd);
    cv_.notify_all();
}

// Must be called without mutex_. It locks briefly to copy the procedure and the descriptor, then
// runs the procedure unlocked so the reader can go on. The answer carries the request's number,
// and a window without a procedure answers 0.
void Session::handle_incoming(const Packet& p) {
    if (Kind(p.header.kind) == Kind::present) return present(p);
    Notice n{};
    if (!p.get(n)) return;
    MIDIWNDPROC proc = nullptr;
    void* context = nullptr;
    int fd;
    {
        std::lock_guard lock(mutex_);
        if (auto it = procs_.find(n.window); it != procs_.end())
            std::tie(proc, context) = it->second;
        fd = fd_;
    }
    Answer a{proc ? proc(context, n.window, n.msg, n.wparam, n.lparam) : 0};
    if (fd >= 0) send_packet(fd, Kind::answer, p.header.seq, &a, sizeof a);
}

void Session::present(const Packet& p) {
    Present pr{};
    if (!p.get(pr)) return;
    std::string text(reinterpret_cast<const char*>(p.payload(sizeof pr)),
                     p.payload_size(sizeof pr));
    std::string caption;
    // Text and caption share the payload, parted by a NUL: "Retry?", NUL, "Setup" gives the text
    // "Retry?" and the caption "Setup". Without a NUL the caption is empty.
    if (auto nul = text.find('\0'); nul != std::string::npos) {
        caption = text.substr(nul + 1);
        text.resize(nul);
    }
    MIDIPRESENTER pres;
    int fd;
    {
        std::lock_guard lock(mutex_);
        // A copy, so that set_presenter can replace the presenter while this one is being used.
        pres = presenter_;
        fd = fd_;
    }
    Answer a{0};
    switch (PresentOp(pr.op)) {
    case PresentOp::create_dialog:
        pres.create_dialog(pres.context, pr.owner);
        // Dialog updates return without a reply; just ask and message_box go on to send one, the
        // latter with the value 0.
        return;
    case PresentOp::close_dialog:
        pres.close_dialog(pres.context);
        return;
    case PresentOp::set_item_text:
        pres.set_item_text(pres.context, pr.id, text.c_str());
        return;
    case PresentOp::enable_owner:
        return;
    case PresentOp::ask:
        a.value = pres.ask(pres.context, text.c_str(), caption.c_str(), pr.flags);
        break;
    case PresentOp::message_box:
        pres.message_box(pres.context, text.c_str(), caption.c_str(), pr.flags);
        break;
    default:
        return;
    }
    if (fd >= 0) send_packet(fd, Kind::presented, p.header.seq, &a, sizeof a);
}

// Takes one queued request and runs it with the lock released, then locks again. Other threads may
// have changed the state meanwhile, so callers must test their conditions anew after true.
bool Session::run_incoming_locked(std::unique_lock<std::mutex>& lock) {
    if (incoming_.empty()) return false;
    Packet p = std::move(incoming_.front());
    incoming_.pop_front();
    lock.unlock();
    handle_incoming(p);
    lock.lock();
    return true;
}

void Session::signal_notice_locked() {
    if (event_fd_ >= 0) {
        uint64_t one = 1;
        // Adds to the event counter, which makes the descriptor readable; being non-blocking, the
        // write cannot stall while the lock is held.
        [[maybe_unused]] auto n = write(event_fd_, &one, sizeof one);
    }
}

void Session::clear_signal_if_idle_locked() {
    // Reading sets the counter back to 0, so it must wait until both queues are empty, or the
    // program would not be woken for what remains.
    if (notices_.empty() && incoming_.empty() && event_fd_ >= 0) {
        uint64_t count;
        [[maybe_unused]] auto n = read(event_fd_, &count, sizeof count);
    }
}

CallResult Session::call(uint16_t ordinal, std::initializer_list<int64_t> args, bool start,
                         const void* payload, size_t payload_size, const std::vector<int>& fds) {
    // Held for the whole exchange, so calls from several threads go out one after another; mutex_
    // is released during the wait so that the reader can deliver.
    std::lock_guard serial(call_mutex_);
    std::unique_lock lock(mutex_);
    if (fd_ < 0 && !connect_locked(start)) {
        CallResult failed;
        failed.hopeless = hopeless_;
        return failed;
    }
    Call c{};
    c.ordinal = ordinal;
    c.fd_count = uint16_t(fds.size());
    size_t i = 0;
    for (int64_t a : args) c.args[i++] = a;
    uint32_t seq = next_seq_++;
    // Indexing creates the empty slot that read_loop looks for and fills.
    results_[seq];
    int fd = fd_;
    if (!send_packet(fd, Kind::call, seq, &c, sizeof c, payload, payload_size, fds.data(),
                     int(fds.size()))) {
        results_.erase(seq);
        return {};
    }
    ++waiting_calls_;
    // A service that neither answers nor asks anything of this program for this long is
    // stopped or stuck: it is taken for gone.
    auto limit = call_timeout(ordinal);
    auto since = std::chrono::steady_clock::now();
    // Ends with a result, or when the reader has given up this connection.
    while (!results_[seq] && fd_ == fd) {
        // The service may need an answer from this program before it can finish the call, so
        // queued requests are run while waiting.
        if (run_incoming_locked(lock)) continue;
        // Any packet received extends the wait: with a limit of 10 s, a call at 0 s and a packet
        // at 8 s, the deadline is 18 s.
        auto deadline = std::max(since, activity_) + limit;
        // After a timeout the deadline is worked out again, because packets received during the
        // wait may have moved it; the service is given up only if it has not moved.
        if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && !results_[seq] &&
            fd_ == fd && incoming_.empty() && std::max(since, activity_) + limit <= deadline) {
            error_ = "the MIDI interface manager did not answer within " +
                     std::to_string(limit.count()) + " ms";
            shutdown(fd, SHUT_RDWR); // the reader sees the end and reports the loss
            break;
        }
    }
    --waiting_calls_;
    // An empty slot, after a loss or a timeout, becomes a default CallResult.
    CallResult r = results_[seq].value_or(CallResult{});
    results_.erase(seq);
    return r;
}

std::chrono::milliseconds Session::call_timeout(uint16_t ordinal) const {
    // The environment setting comes before both built-in limits; a value that is not a positive
    // number is ignored.
    if (const char* env = std::getenv("VIRELLA_MIDIPLX_TIMEOUT_MS"); env && std::atoi(env) > 0)
        return std::chrono::milliseconds(std::atoi(env));
    // Starting the clock waits for the start delay and for each timed window's answer
    // (each bounded by the service): up to 16 windows and the setup window.
    if (ordinal == OP_STARTMIDICLOCK) return std::chrono::seconds(45);
    return std::chrono::seconds(10);
}

std::string Session::last_error() {
    std::lock_guard lock(mutex_);
    return error_;
}

void Session::set_window_proc(uint16_t window, MIDIWNDPROC proc, void* context) {
    std::lock_guard lock(mutex_);
    if (proc)
        procs_[window] = {proc, context};
    else
        procs_.erase(window);
}

void Session::set_presenter(const MIDIPRESENTER* presenter) {
    std::lock_guard lock(mutex_);
    presenter_ = presenter ? *presenter : console_presenter;
    // Read by read_loop to choose between presenting on its own thread and queueing for the
    // program.
    have_presenter_ = presenter != nullptr;
}

int Session::notice_fd() {
    std::lock_guard lock(mutex_);
    // May come before any connection; connect_to_locked then uses the same descriptor.
    if (event_fd_ < 0) event_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return event_fd_;
}

int Session::get_notice(MIDINOTICE& out, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::unique_lock lock(mutex_);
    for (;;) {
        // Requests from the service go before notices, as it may be waiting for the answers.
        while (run_incoming_locked(lock)) {
        }
        if (!notices_.empty()) {
            out = notices_.front();
            notices_.pop_front();
            clear_signal_if_idle_locked();
            return 1;
        }
        clear_signal_if_idle_locked();
        // Tested after the queue, so the notice of a loss is delivered before -1 is returned.
        if (fd_ < 0) return -1;
        if (timeout_ms == 0) return 0;
        // A negative timeout waits until something arrives. With a positive one, the queues are
        // looked at once more when time runs out, so a late arrival is still handled.
        if (timeout_ms < 0)
            cv_.wait(lock);
        else if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && notices_.empty() &&
                 incoming_.empty())
            return 0;
    }
}

} // namespace midiplx::client

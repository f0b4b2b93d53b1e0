#include "connection.h"

#include "service.h"

#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>

namespace midiplx::service {

using namespace ipc;

namespace {
thread_local Connection* running_call = nullptr;
constexpr int max_queued_calls = 64;
} // namespace

Connection* current_connection() {
    return running_call;
}

uint64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

Connection::Connection(Service& service, int fd, int pid) : service_(service), fd_(fd), pid_(pid) {}

Connection::~Connection() {
    if (reader_.joinable()) reader_.join();
    if (worker_.joinable()) worker_.join();
    close(fd_);
}

void Connection::start() {
    reader_ = std::thread([this] { read_loop(); });
    worker_ = std::thread([this] { work_loop(); });
}

void Connection::post(uint16_t local_window, uint16_t msg, uint16_t wparam, int64_t lparam) {
    Notice n{local_window, msg, wparam, 0, lparam, monotonic_ns()};
    send_packet(fd_, Kind::post, 0, &n, sizeof n, nullptr, 0, nullptr, 0, true);
}

std::optional<int64_t> Connection::exchange(Kind kind, const void* fixed, size_t fixed_size,
                                            const void* payload, size_t payload_size,
                                            int timeout_ms) {
    std::unique_lock lock(mutex_);
    if (gone_) return std::nullopt;
    uint32_t seq = next_seq_++;
    waiting_[seq];
    if (!send_packet(fd_, kind, seq, fixed, fixed_size, payload, payload_size)) {
        waiting_.erase(seq);
        return std::nullopt;
    }
    // While a call of this program waits for its own answer, the program may call again from
    // its window procedure (as a nested message loop would): serve those calls meanwhile.
    bool nested = current_connection() == this;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        bool ready = cv_.wait_until(lock, deadline, [&] {
            return gone_ || waiting_[seq].has_value() || (nested && !calls_.empty());
        });
        if (!ready || gone_ || waiting_[seq].has_value()) break;
        Packet inner = std::move(calls_.front());
        calls_.pop_front();
        lock.unlock();
        handle_call(inner);
        inner.close_fds();
        lock.lock();
    }
    auto answer = waiting_[seq];
    waiting_.erase(seq);
    return answer;
}

void Connection::read_loop() {
    Hello hello{protocol_version, 0, getpid()};
    send_packet(fd_, Kind::welcome, 0, &hello, sizeof hello);
    for (;;) {
        Packet p;
        if (receive_packet(fd_, p) != 1) break;
        auto kind = Kind(p.header.kind);
        if (kind == Kind::call) {
            std::unique_lock lock(mutex_);
            if (calls_.empty() && !busy_ && answers_at_once(p)) {
                // Nothing can wait for this program's answer during such a call, so it runs
                // here, a thread hop sooner; busy_ keeps the worker from overtaking it.
                busy_ = true;
                lock.unlock();
                handle_call(p);
                p.close_fds();
                lock.lock();
                busy_ = false;
                cv_.notify_all();
                continue;
            }
            if (calls_.size() >= max_queued_calls) {
                p.close_fds();
                break; // a program flooding the service with calls is cut off
            }
            calls_.push_back(std::move(p));
            cv_.notify_all();
        } else if (kind == Kind::answer || kind == Kind::presented) {
            Answer a{};
            p.close_fds();
            if (!p.get(a)) continue;
            std::lock_guard lock(mutex_);
            auto it = waiting_.find(p.header.seq);
            if (it != waiting_.end()) it->second = a.value;
            cv_.notify_all();
        } else {
            p.close_fds(); // hello and unknown records carry nothing for us
        }
    }
    std::lock_guard lock(mutex_);
    gone_ = true;
    cv_.notify_all();
}

// Calls that neither send to a window nor show anything, so they never wait for an answer.
bool Connection::answers_at_once(const Packet& packet) {
    Call call{};
    if (!packet.get(call) || !packet.fds.empty()) return false;
    switch (call.ordinal) {
    case OP_INFOMIDI:
    case OP_GETMIDIPORTNAME:
    case OP_SENDMIDIBYTE:
    case OP_SENDMIDIMESSAGE:
    case OP_CLOCKACKMIDI:
    case OP_INBUFFERSTATUS:
    case OP_OUTBUFFERSTATUS:
    case OP_GETMIDIMESSAGEINLENGTH:
    case OP_GETMIDIMESSAGEIN:
    case OP_GETKEYMAP:
    case OP_GETPROGMAP:
    case OP_GETKEYMAPDATA:
    case OP_GETPROGMAPDATA:
    case OP_GETMIDIINFILTERS:
    case OP_GETMIDIINCHANNEL:
    case OP_GETMIDIINTHRU:
    case OP_ISMIDIINPUTACTIVE:
        return true;
    default:
        return false;
    }
}

void Connection::work_loop() {
    for (;;) {
        Packet p;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [&] { return gone_ || (!calls_.empty() && !busy_); });
            if (calls_.empty()) break;
            p = std::move(calls_.front());
            calls_.pop_front();
            busy_ = true;
        }
        handle_call(p);
        p.close_fds();
        std::lock_guard lock(mutex_);
        busy_ = false;
    }
    close_everything();
    finished_ = true;
    service_.connection_closed(*this);
}

void Connection::handle_call(const Packet& packet) {
    Call call{};
    std::vector<uint8_t> out;
    int64_t value = 0;
    if (!packet.get(call)) {
        // not a call: answered with 0
    } else if (!service_.enter_call()) {
        shutdown(fd_, SHUT_RDWR); // unanswered: the program retries with the next service
        return;
    } else {
        running_call = this;
        value = dispatch(call, packet, out);
        running_call = nullptr;
        service_.leave_call();
    }
    Result r{value};
    send_packet(fd_, Kind::result, packet.header.seq, &r, sizeof r, out.data(), out.size());
}

bool Connection::owns(int64_t handle) const {
    std::lock_guard lock(mutex_);
    return clients_.count(int16_t(handle)) != 0 && handle == int16_t(handle);
}

int64_t Connection::open_client(const Call& call, const Packet& packet) {
    // args: instance, window, flags, input ring size (-1: none), output ring size (-1: none)
    Client client;
    client.flags = int16_t(call.args[2]);
    size_t fd_index = 0;
    RingBlock rings[2];
    ipc::MappedBlock* blocks[2] = {&client.in, &client.out};
    for (int i = 0; i < 2; ++i) {
        int64_t size = call.args[3 + i];
        if (size < 0) continue;
        std::string error;
        if (size > 65535 || fd_index >= packet.fds.size() ||
            !map_client_block(packet.fds[fd_index++], RINGBUF_BLOCK_SIZE(size), *blocks[i],
                              &error)) {
            unmap_client_block(client.in);
            unmap_client_block(client.out);
            return 0;
        }
        rings[i] = {static_cast<RINGBUF*>(blocks[i]->address), blocks[i]->bytes};
    }
    uint16_t window = call.args[1] ? service_.global_window(*this, uint16_t(call.args[1])) : 0;
    int16_t handle = service_.manager().OPENMIDI(uint16_t(call.args[0]), window, client.flags,
                                                 rings[0], rings[1]);
    if (handle == 0) {
        unmap_client_block(client.in);
        unmap_client_block(client.out);
        return 0;
    }
    std::lock_guard lock(mutex_);
    clients_[handle] = client;
    return handle;
}

void Connection::close_client(int16_t handle) {
    service_.manager().CLOSEMIDI(handle);
    std::lock_guard lock(mutex_);
    auto it = clients_.find(handle);
    if (it == clients_.end()) return;
    unmap_client_block(it->second.in);
    unmap_client_block(it->second.out);
    clients_.erase(it);
}

int64_t Connection::set_tempo_map(const Call& call, const Packet& packet) {
    // args: handle, ring size (-1: release), the client's own address of the buffer
    int16_t handle = int16_t(call.args[0]);
    if (!owns(handle)) return 0;
    if (call.args[1] < 0) return service_.manager().SETMIDITEMPOMAP(handle, RingBlock{});
    if (call.args[1] > 65535 || packet.fds.empty()) return 0;
    MappedBlock block;
    if (!map_client_block(packet.fds[0], RINGBUF_BLOCK_SIZE(call.args[1]), block, nullptr))
        return 0;
    auto* ring = static_cast<RINGBUF*>(block.address);
    service_.set_buffer_token(ring, call.args[2]);
    {
        std::lock_guard lock(mutex_);
        tempo_maps_.push_back(block);
    }
    return service_.manager().SETMIDITEMPOMAP(handle, RingBlock{ring, block.bytes});
}

void Connection::close_everything() {
    std::vector<int16_t> handles;
    {
        std::lock_guard lock(mutex_);
        for (auto& [handle, client] : clients_) handles.push_back(handle);
    }
    Manager& m = service_.manager();
    // A program that went while its notes sound: end them; the others play on. With no timed
    // client left, the clock stops by itself at the next interrupt.
    for (int16_t h : handles) {
        m.release_client_notes(h);
        close_client(h);
    }
    if (setup_window_) m.SETSETUPMIDI(0);
    service_.release_windows(*this);
    std::lock_guard lock(mutex_);
    for (auto& block : tempo_maps_) {
        if (m.tempo_map() == block.address) continue; // still in force: kept until exit
        service_.forget_buffer_token(static_cast<RINGBUF*>(block.address));
        unmap_client_block(block);
    }
}

} // namespace midiplx::service

#include "connection.h"

#include "service.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/stat.h>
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

bool Connection::start() {
    // Threads need memory for their stacks: a service short of it refuses this program and
    // serves on.
    try {
        reader_ = std::thread([this] { read_loop(); });
        worker_ = std::thread([this] { work_loop(); });
        return true;
    } catch (const std::exception&) {
        shutdown(fd_, SHUT_RDWR); // a reader that did start ends at once
        if (!worker_.joinable()) finished_ = true;
        return false;
    }
}

int Connection::send_front_locked() {
    int r = send_record(fd_, outbox_.front());
    if (r == 1) {
        outbox_bytes_ -= outbox_.front().size();
        outbox_.pop_front();
        stalled_since_ = outbox_.empty() ? 0 : monotonic_ns();
    }
    return r;
}

bool Connection::queue(Kind kind, uint32_t seq, const void* fixed, size_t fixed_size,
                       const void* payload, size_t payload_size, bool droppable) {
    std::vector<uint8_t> record;
    try {
        record = make_record(kind, seq, fixed, fixed_size, payload, payload_size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::unique_lock lock(out_mutex_);
    if (outbox_.empty()) {
        int r = send_record(fd_, record);
        if (r != 0) return r == 1;
    } else if (droppable && outbox_bytes_ >= limits_.notices_bytes) {
        dropped_.fetch_add(1);
        return false;
    }
    if (outbox_bytes_ + record.size() > limits_.total_bytes) {
        lock.unlock();
        cut_off();
        return false;
    }
    bool was_empty = outbox_.empty();
    outbox_bytes_ += record.size();
    outbox_.push_back(std::move(record));
    if (was_empty) {
        stalled_since_ = monotonic_ns();
        has_output_.store(true, std::memory_order_release);
        lock.unlock();
        service_.wake_io();
    }
    return true;
}

void Connection::flush() {
    std::lock_guard lock(out_mutex_);
    while (!outbox_.empty()) {
        int r = send_front_locked();
        if (r == 0) return;
        if (r < 0) {
            outbox_.clear(); // the program has gone: its reader sees the end
            outbox_bytes_ = 0;
        }
    }
    has_output_.store(false, std::memory_order_release);
}

void Connection::check_stall(uint64_t now_ns) {
    bool stuck;
    {
        std::lock_guard lock(out_mutex_);
        stuck = !outbox_.empty() && now_ns - stalled_since_ > limits_.stall_ns;
    }
    if (stuck) cut_off();
}

void Connection::cut_off() {
    // The reader sees the end of the stream and the worker closes the program's clients.
    shutdown(fd_, SHUT_RDWR);
}

void Connection::post(uint16_t local_window, uint16_t msg, uint16_t wparam, int64_t lparam,
                      uint64_t time_ns) {
    Notice n{local_window, msg, wparam, 0, lparam, time_ns};
    queue(Kind::post, 0, &n, sizeof n, nullptr, 0, true);
}

std::optional<int64_t> Connection::exchange(Kind kind, const void* fixed, size_t fixed_size,
                                            const void* payload, size_t payload_size,
                                            int timeout_ms) {
    std::unique_lock lock(mutex_);
    if (gone_) return std::nullopt;
    uint32_t seq = next_seq_++;
    waiting_[seq];
    lock.unlock();
    bool queued = queue(kind, seq, fixed, fixed_size, payload, payload_size);
    lock.lock();
    if (!queued) {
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
    try {
        Hello hello{protocol_version, 0, getpid()};
        queue(Kind::welcome, 0, &hello, sizeof hello);
        for (;;) {
            Packet p;
            if (receive_packet(fd_, p) != 1) break;
            auto kind = Kind(p.header.kind);
            if (kind == Kind::call) {
                std::unique_lock lock(mutex_);
                if (calls_.empty() && !busy_ && answers_at_once(p)) {
                    // Nothing can wait for this program's answer during such a call, so it
                    // runs here, a thread hop sooner; busy_ keeps the worker from overtaking.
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
    } catch (const std::exception&) {
        // Out of memory for this program's records: it is cut off, the others are served.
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
            // A program that has gone gets none of its queued calls run: they could only
            // start notes after its notes were ended.
            if (gone_) {
                for (Packet& q : calls_) q.close_fds();
                calls_.clear();
                break;
            }
            p = std::move(calls_.front());
            calls_.pop_front();
            busy_ = true;
        }
        try {
            handle_call(p);
        } catch (const std::exception&) {
            cut_off(); // out of memory in this program's call: it alone is cut off
        }
        p.close_fds();
        std::lock_guard lock(mutex_);
        busy_ = false;
    }
    close_everything();
    finished_ = true;
}

void Connection::handle_call(const Packet& packet) {
    Call call{};
    std::vector<uint8_t> out;
    int64_t value = 0;
    if (!packet.get(call)) {
        // not a call: answered with 0
    } else if (!service_.enter_call()) {
        cut_off(); // unanswered: the program retries with the next service
        return;
    } else {
        running_call = this;
        try {
            value = dispatch(call, packet, out);
        } catch (const std::exception&) {
            value = 0;
            out.clear();
        }
        running_call = nullptr;
        service_.leave_call();
    }
    Result r{value};
    queue(Kind::result, packet.header.seq, &r, sizeof r, out.data(), out.size());
}

bool Connection::owns(int64_t handle) const {
    int64_t bit = handle - MIDIPLX_HANDLE_BASE;
    return bit >= 0 && bit < MIDIPLX_MAX_CLIENTS &&
           (owned_.load(std::memory_order_acquire) & (1u << bit)) != 0;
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
    service_.show_device_messages(); // what the devices said while the manager started
    int bit = handle - MIDIPLX_HANDLE_BASE;
    if (handle == 0 || bit < 0 || bit >= MIDIPLX_MAX_CLIENTS) {
        unmap_client_block(client.in);
        unmap_client_block(client.out);
        return 0;
    }
    std::lock_guard lock(mutex_);
    clients_[handle] = client;
    owned_.fetch_or(1u << bit, std::memory_order_release);
    return handle;
}

void Connection::close_client(int16_t handle) {
    service_.manager().CLOSEMIDI(handle);
    std::lock_guard lock(mutex_);
    auto it = clients_.find(handle);
    if (it == clients_.end()) return;
    owned_.fetch_and(~(1u << (handle - MIDIPLX_HANDLE_BASE)), std::memory_order_release);
    unmap_client_block(it->second.in);
    unmap_client_block(it->second.out);
    clients_.erase(it);
}

// The block behind fd, mapped once however often the program hands the same buffer over.
RINGBUF* Connection::map_tempo_block(int fd, int64_t ring_size) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return nullptr;
    std::lock_guard lock(mutex_);
    for (TempoBlock& t : tempo_maps_)
        if (t.device == st.st_dev && t.inode == st.st_ino)
            return t.block.bytes >= RINGBUF_BLOCK_SIZE(ring_size)
                       ? static_cast<RINGBUF*>(t.block.address)
                       : nullptr;
    TempoBlock t{st.st_dev, st.st_ino, {}};
    if (!map_client_block(fd, RINGBUF_BLOCK_SIZE(ring_size), t.block, nullptr)) return nullptr;
    tempo_maps_.push_back(t);
    return static_cast<RINGBUF*>(t.block.address);
}

// Blocks of this program the manager no longer uses: released at once, so that a program
// handing over buffer after buffer holds one mapping for each buffer in force only.
void Connection::unmap_unused_tempo_blocks() {
    RINGBUF* in_force = service_.manager().tempo_map();
    std::lock_guard lock(mutex_);
    for (auto it = tempo_maps_.begin(); it != tempo_maps_.end();) {
        if (it->block.address == in_force) {
            ++it;
            continue;
        }
        service_.forget_buffer_token(static_cast<RINGBUF*>(it->block.address));
        unmap_client_block(it->block);
        it = tempo_maps_.erase(it);
    }
}

int64_t Connection::set_tempo_map(const Call& call, const Packet& packet) {
    // args: handle, ring size (-1: release), the client's own address of the buffer
    int16_t handle = int16_t(call.args[0]);
    if (!owns(handle)) return 0;
    int16_t r;
    if (call.args[1] < 0) {
        r = service_.manager().SETMIDITEMPOMAP(handle, RingBlock{});
    } else {
        if (call.args[1] > 65535 || packet.fds.empty()) return 0;
        RINGBUF* ring = map_tempo_block(packet.fds[0], call.args[1]);
        if (!ring) return 0;
        size_t bytes = 0;
        {
            std::lock_guard lock(mutex_);
            for (TempoBlock& t : tempo_maps_)
                if (t.block.address == ring) bytes = t.block.bytes;
        }
        service_.set_buffer_token(ring, call.args[2]);
        r = service_.manager().SETMIDITEMPOMAP(handle, RingBlock{ring, bytes});
    }
    unmap_unused_tempo_blocks();
    return r;
}

void Connection::close_everything() {
    std::vector<int16_t> handles;
    {
        std::lock_guard lock(mutex_);
        for (auto& [handle, client] : clients_) handles.push_back(handle);
    }
    Manager& m = service_.manager();
    // A program that went while its notes sound: its rings are no longer read, then every
    // note it started ends, by whatever path it started it; the others play on. With no timed
    // client left, the clock stops by itself at the next interrupt.
    for (int16_t h : handles) m.release_client_notes(h);
    sent_notes_.release(
        [&](int port, const uint8_t* off) { m.SENDMIDIMESSAGE(3, off, int16_t(port)); });
    for (int16_t h : handles) close_client(h);
    if (setup_window_) m.SETSETUPMIDI(0);
    service_.release_windows(*this);
    RINGBUF* in_force = m.tempo_map();
    std::lock_guard lock(mutex_);
    for (auto it = tempo_maps_.begin(); it != tempo_maps_.end();) {
        if (it->block.address == in_force) {
            ++it; // still in force: kept until exit
            continue;
        }
        service_.forget_buffer_token(static_cast<RINGBUF*>(it->block.address));
        unmap_client_block(it->block);
        it = tempo_maps_.erase(it);
    }
}

} // namespace midiplx::service

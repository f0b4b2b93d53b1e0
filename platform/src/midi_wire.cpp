/*
 * Captures MIDI bytes with their port and time, in memory or in a text file, and can loop output
 * back into an emulated interface. With a file, byte_out only queues the byte and rings a bell,
 * while a writer thread formats what has gathered and writes it in blocks. Readers then flush and
 * parse the file again, so the file is the store in that mode. Without a stream, bytes_ under
 * mutex_ holds the records.
 */
#include "platform/midi_wire.h"

#include "platform/mpsc_queue.h"
#include "platform/mpu401_model.h"

#include <atomic>
#include <charconv>
#include <cinttypes>
#include <condition_variable>
#include <thread>

namespace platform {
namespace {

// Enough for a long test run without growing on the timer thread.
constexpr size_t reserved_bytes = 1 << 16;
// A writer that falls this many bytes behind drops what comes next (and counts it).
constexpr size_t stream_queue_bytes = 1 << 17;
// Lines are gathered for this long after the first of a block, then written at once.
constexpr int block_gather_ms = 2;

// The longest line is 20 digits of time, 3 of port, 2 hex digits and 3 separators, 28 bytes; the
// caller leaves room for 40. Byte 0x9A on port 2 at 1500 ns gives "1500 2 9A".
char* format_line(char* at, const CapturedByte& b) {
    static const char hex[] = "0123456789ABCDEF";
    at = std::to_chars(at, at + 20, b.time_ns).ptr;
    *at++ = ' ';
    at = std::to_chars(at, at + 3, unsigned(b.port)).ptr;
    *at++ = ' ';
    *at++ = hex[b.byte >> 4];
    *at++ = hex[b.byte & 15];
    *at++ = '\n';
    return at;
}

} // namespace

struct Capture::Stream {
    std::FILE* file = nullptr;
    MpscQueue<CapturedByte, stream_queue_bytes> queue;
    Doorbell bell;
    std::atomic<uint64_t> given{0}, written{0}, lost{0};
    std::atomic<bool> stop{false};
    std::mutex flushed_mutex;
    std::condition_variable flushed;
    std::thread writer;

    // Writes what waits in one block; false when nothing waited.
    bool write_block() {
        char block[4096 * 32];
        size_t used = 0;
        uint64_t count = 0;
        CapturedByte b;
        while (used + 40 <= sizeof block && queue.pop(b)) {
            used = size_t(format_line(block + used, b) - block);
            ++count;
        }
        if (!count) return false;
        std::fwrite(block, 1, used, file);
        std::fflush(file);
        written.fetch_add(count);
        // The lock is taken after the count goes up, so a flush that has just found the count too
        // low is already waiting when the notice comes.
        std::lock_guard lock(flushed_mutex);
        flushed.notify_all();
        return true;
    }
    void run() {
        while (!stop.load()) {
            // The bell is armed before the queue is checked, so a byte pushed after an empty check
            // finds it armed.
            bell.arm();
            if (write_block()) {
                while (write_block()) {
                }
                continue;
            }
            bell.wait(100);
            if (!stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(block_gather_ms));
        }
        while (write_block()) {
        }
    }
};

Capture::Capture(const std::string& file) : file_name_(file) {
    // A file that can't be opened leaves no stream, and capture goes to memory.
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (!f) return;
    stream_ = new Stream;
    stream_->file = f;
    stream_->writer = std::thread([s = stream_] { s->run(); });
}

Capture::~Capture() {
    if (!stream_) return;
    stream_->stop.store(true);
    stream_->bell.ring_always();
    stream_->writer.join();
    std::fclose(stream_->file);
    delete stream_;
}

void Capture::byte_out(uint8_t port, uint8_t byte, uint64_t time_ns) {
    if (stream_) {
        // Never blocks and never allocates: the timer's tick may be the caller.
        if (stream_->queue.push({time_ns, port, byte})) {
            stream_->given.fetch_add(1, std::memory_order_relaxed);
            stream_->bell.ring();
        } else {
            stream_->lost.fetch_add(1, std::memory_order_relaxed);
        }
        return;
    }
    std::lock_guard lock(mutex_);
    if (bytes_.capacity() == 0) bytes_.reserve(reserved_bytes);
    bytes_.push_back({time_ns, port, byte});
}

void Capture::flush() const {
    if (!stream_) return;
    // Only bytes counted before this point are waited for, five seconds at the longest. The writer
    // may already be past the target, hence the >= below.
    const uint64_t target = stream_->given.load();
    stream_->bell.ring_always();
    std::unique_lock lock(stream_->flushed_mutex);
    stream_->flushed.wait_for(lock, std::chrono::seconds(5),
                              [&] { return stream_->written.load() >= target; });
}

uint64_t Capture::lost() const {
    return stream_ ? stream_->lost.load() : 0;
}

std::vector<CapturedByte> Capture::bytes() const {
    if (stream_) {
        flush();
        std::vector<CapturedByte> all;
        read_file(file_name_, all);
        std::lock_guard lock(mutex_);
        // Cleared records are hidden, not removed: with 10 cleared and 13 in the file, 3 remain.
        // The minimum keeps the erase in range when the file could not be read.
        all.erase(all.begin(), all.begin() + std::min(cleared_, all.size()));
        return all;
    }
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::vector<uint8_t> Capture::data() const {
    std::vector<uint8_t> out;
    for (const CapturedByte& b : bytes()) out.push_back(b.byte);
    return out;
}

void Capture::clear() {
    if (stream_) {
        flush();
        std::vector<CapturedByte> all;
        read_file(file_name_, all);
        std::lock_guard lock(mutex_);
        cleared_ = all.size();
        return;
    }
    std::lock_guard lock(mutex_);
    bytes_.clear();
}

bool Capture::read_file(const std::string& file, std::vector<CapturedByte>& out) {
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (!f) return false;
    std::vector<CapturedByte> bytes;
    uint64_t t = 0;
    unsigned port = 0, byte = 0;
    bool ok = true;
    int n;
    while ((n = std::fscanf(f, "%" SCNu64 " %u %x", &t, &port, &byte)) == 3) {
        if (port > 255 || byte > 255) {
            ok = false;
            break;
        }
        bytes.push_back({t, uint8_t(port), uint8_t(byte)});
    }
    // A clean end gives EOF. A line with a missing or unreadable field gives 0 to 2 and fails the
    // whole read, leaving out untouched.
    ok = ok && n == EOF && !std::ferror(f);
    std::fclose(f);
    if (ok) out = std::move(bytes);
    return ok;
}

// The model is held by reference and must outlive this object. Port and time are dropped, and the
// model takes the byte only in UART mode.
Loopback::Loopback(Mpu401Model& input)
    : sink_([&input](uint8_t, uint8_t byte, uint64_t) { input.feed_input(&byte, 1); }) {}

void Loopback::byte_out(uint8_t port, uint8_t byte, uint64_t time_ns) {
    if (sink_) sink_(port, byte, time_ns);
}

} // namespace platform

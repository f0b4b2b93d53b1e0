#include "platform/midi_wire.h"

#include "platform/mpu401_model.h"

#include <cinttypes>

namespace platform {
namespace {

// Enough for a long test run without growing on the timer thread.
constexpr size_t reserved_bytes = 1 << 16;

} // namespace

Capture::Capture(const std::string& file) : file_(std::fopen(file.c_str(), "w")) {
    // Line-buffered so that another process can follow the file as bytes leave.
    if (file_) std::setvbuf(file_, nullptr, _IOLBF, 0);
}

Capture::~Capture() {
    if (file_) std::fclose(file_);
}

void Capture::byte_out(uint8_t port, uint8_t byte, uint64_t time_ns) {
    std::lock_guard lock(mutex_);
    if (bytes_.capacity() == 0) bytes_.reserve(reserved_bytes);
    bytes_.push_back({time_ns, port, byte});
    if (file_)
        std::fprintf(file_, "%" PRIu64 " %u %02X\n", time_ns, unsigned(port), unsigned(byte));
}

std::vector<CapturedByte> Capture::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::vector<uint8_t> Capture::data() const {
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> out;
    out.reserve(bytes_.size());
    for (const CapturedByte& b : bytes_) out.push_back(b.byte);
    return out;
}

void Capture::clear() {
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
    ok = ok && n == EOF && !std::ferror(f);
    std::fclose(f);
    if (ok) out = std::move(bytes);
    return ok;
}

Loopback::Loopback(Mpu401Model& input)
    : sink_([&input](uint8_t, uint8_t byte, uint64_t) { input.feed_input(&byte, 1); }) {}

void Loopback::byte_out(uint8_t port, uint8_t byte, uint64_t time_ns) {
    if (sink_) sink_(port, byte, time_ns);
}

} // namespace platform

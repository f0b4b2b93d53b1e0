// Where a device model's MIDI wires end: a capture that records every byte with the time it
// left (in memory, or streamed to a file), a loopback into an input, or a Linux MIDI port.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class Mpu401Model;

class MidiWire {
  public:
    virtual ~MidiWire() = default;
    // port: the output port (bit number of the selected mask, 0 for one-port interfaces).
    virtual void byte_out(uint8_t port, uint8_t byte, uint64_t time_ns) = 0;
};

struct CapturedByte {
    uint64_t time_ns;
    uint8_t port;
    uint8_t byte;
    bool operator==(const CapturedByte&) const = default;
};

// Records every byte; optionally also appends each to a text file, one line per byte:
// "<time_ns> <port> <hex byte>".
class Capture : public MidiWire {
  public:
    Capture() = default;
    // Streams to file as well, replacing it; see streaming() for whether it could be opened.
    explicit Capture(const std::string& file);
    ~Capture() override;
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    bool streaming() const { return file_ != nullptr; }
    void byte_out(uint8_t port, uint8_t byte, uint64_t time_ns) override;
    std::vector<CapturedByte> bytes() const;
    std::vector<uint8_t> data() const; // the bytes alone, in order
    void clear();
    // Reads a capture file written as above; false if it cannot be read.
    static bool read_file(const std::string& file, std::vector<CapturedByte>& out);

  private:
    mutable std::mutex mutex_;
    std::vector<CapturedByte> bytes_;
    std::FILE* file_ = nullptr;
};

// A wire that comes back in: every byte sent out is received by an interface's input (the
// MIDI out of one port cabled to a MIDI in), or handed to any other input sink.
class Loopback : public MidiWire {
  public:
    using Sink = std::function<void(uint8_t port, uint8_t byte, uint64_t time_ns)>;
    explicit Loopback(Mpu401Model& input);
    explicit Loopback(Sink sink) : sink_(std::move(sink)) {}
    void byte_out(uint8_t port, uint8_t byte, uint64_t time_ns) override;

  private:
    Sink sink_;
};

} // namespace platform

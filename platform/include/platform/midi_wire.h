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

// Records every byte, in memory; or streams each to a text file, one line per byte:
// "<time_ns> <port> <hex byte>". A streaming capture keeps nothing in memory: byte_out hands
// the byte to a lock-free queue (it may be called on the timer thread) and a thread of the
// capture writes the lines in blocks, a few milliseconds after they left.
class Capture : public MidiWire {
  public:
    Capture() = default;
    // Streams to file, replacing it; see streaming() for whether it could be opened.
    explicit Capture(const std::string& file);
    ~Capture() override;
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    bool streaming() const { return stream_ != nullptr; }
    void byte_out(uint8_t port, uint8_t byte, uint64_t time_ns) override;
    // Everything captured so far (a streaming capture writes what waits, then reads its file).
    std::vector<CapturedByte> bytes() const;
    std::vector<uint8_t> data() const; // the bytes alone, in order
    void clear();
    // A streaming capture: waits until every byte given so far is in the file.
    void flush() const;
    // Bytes a streaming capture had to drop because its writer fell this far behind.
    uint64_t lost() const;
    // Reads a capture file written as above; false if it cannot be read.
    static bool read_file(const std::string& file, std::vector<CapturedByte>& out);

  private:
    struct Stream;
    mutable std::mutex mutex_;
    std::vector<CapturedByte> bytes_;
    std::string file_name_;
    Stream* stream_ = nullptr;
    size_t cleared_ = 0; // lines of the file before the last clear()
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

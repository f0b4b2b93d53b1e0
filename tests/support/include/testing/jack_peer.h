// A JACK server of a test's own on the dummy back end, and jack_midi_dump listening on it: a
// client we did not write, which prints every message it receives.
#pragma once
#include "testing/child_process.h"

#include <cstdint>
#include <string>
#include <vector>

namespace virella::test {

using MidiBytes = std::vector<uint8_t>;

// Whether jack_lsp lists a port whose name begins with port.
bool jack_port_exists(const std::string& port);

// The messages jack_midi_dump printed into log, one "time: hex bytes ..." line each.
std::vector<MidiBytes> dumped_messages(const std::string& log);

// jackd named `server` at 48 kHz in periods of 256 frames, its log in dir. Sets
// JACK_DEFAULT_SERVER to it and JACK_NO_START_SERVER, so no client starts a server of its own;
// start returns once clients can connect, or false with the reason in error.
class JackServer {
  public:
    bool start(const std::string& server, const std::string& dir, std::string& error);
    void stop() { jackd_.stop(); }

  private:
    ChildProcess jackd_;
};

// The server and "midi-monitor" with its port "midi-monitor:input"; its output goes to
// dir/dump.log. start returns once the port is there.
class JackPeer {
  public:
    bool start(const std::string& server, const std::string& dir, std::string& error);
    const std::string& dump_log() const { return dump_log_; }
    std::vector<MidiBytes> messages() const { return dumped_messages(dump_log_); }
    // The monitor first, so the server never loses a client it still serves.
    void stop() {
        monitor_.stop();
        server_.stop();
    }

  private:
    JackServer server_;
    ChildProcess monitor_; // after the server: destroyed, and so stopped, before it
    std::string dump_log_;
};

} // namespace virella::test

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

// jackd at 48 kHz in periods of 256 frames, its log in dir. Sets JACK_DEFAULT_SERVER to it and
// JACK_NO_START_SERVER, so no client starts a server of its own; start returns once clients can
// connect, or false with the reason in error. JACK keeps at most 8 servers in a registry shared
// by the machine and gives a dead server's slot back only to a server of the same name, so the
// name comes from a small pool (one lock file per name, held while the server runs) and
// `server` only labels the log: a server killed with its test leaves a slot the next one takes.
class JackServer {
  public:
    ~JackServer() { stop(); }
    bool start(const std::string& server, const std::string& dir, std::string& error);
    void stop();
    const std::string& name() const { return name_; }

  private:
    ChildProcess jackd_;
    int lock_fd_ = -1;
    std::string name_;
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

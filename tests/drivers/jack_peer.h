// A JACK server of a test's own on the dummy back end, and jack_midi_dump listening on it: a
// client we did not write, which prints every message it receives.
#pragma once
#include "child_process.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace drivers_test {

using Bytes = std::vector<uint8_t>;

inline bool jack_port_exists(const std::string& port) {
    FILE* p = popen("jack_lsp 2>/dev/null", "r");
    if (!p) return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof line, p)) found |= std::string(line).rfind(port, 0) == 0;
    pclose(p);
    return found;
}

// Polls until done() or the deadline; whether done() came true.
template <typename Done> bool wait_for(Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The messages jack_midi_dump printed, one "time: hex bytes ..." line each.
inline std::vector<Bytes> dumped_messages(const std::string& log) {
    std::ifstream in(log);
    std::vector<Bytes> events;
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream words(line.substr(colon + 1));
        Bytes bytes;
        std::string w;
        while (words >> w && w.size() == 2 && std::isxdigit(uint8_t(w[0])) &&
               std::isxdigit(uint8_t(w[1])))
            bytes.push_back(uint8_t(std::stoul(w, nullptr, 16)));
        if (!bytes.empty()) events.push_back(bytes);
    }
    return events;
}

// Starts jackd named `server` (JACK_DEFAULT_SERVER is set to it, and no client starts one of
// its own) and "midi-monitor" with its port "midi-monitor:input"; logs go into dir.
class JackPeer {
  public:
    bool start(const std::string& server, const std::string& dir, std::string& error) {
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        dump_log_ = dir + "/dump.log";
        if (!jackd_.start({"jackd", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"},
                          dir + "/jackd.log")) {
            error = "jackd does not start";
            return false;
        }
        ChildProcess waiter;
        if (!waiter.start({"jack_wait", "-w", "-t", "10"}, dir + "/wait.log") ||
            waiter.wait(std::chrono::seconds(15)) != 0) {
            error = "the JACK server did not start";
            return false;
        }
        if (!monitor_.start({"jack_midi_dump", "midi-monitor"}, dump_log_) ||
            !wait_for([] { return jack_port_exists("midi-monitor:input"); },
                      std::chrono::seconds(5))) {
            error = "jack_midi_dump has no port";
            return false;
        }
        return true;
    }
    std::vector<Bytes> messages() const { return dumped_messages(dump_log_); }
    void stop() {
        monitor_.stop();
        jackd_.stop();
    }

  private:
    ChildProcess jackd_, monitor_;
    std::string dump_log_;
};

} // namespace drivers_test

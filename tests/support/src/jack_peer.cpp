#include "testing/jack_peer.h"

#include "testing/wait.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace virella::test {

bool jack_port_exists(const std::string& port) {
    FILE* p = popen("jack_lsp 2>/dev/null", "r");
    if (!p) return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof line, p)) found |= std::string(line).rfind(port, 0) == 0;
    pclose(p);
    return found;
}

std::vector<MidiBytes> dumped_messages(const std::string& log) {
    std::ifstream in(log);
    std::vector<MidiBytes> events;
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream words(line.substr(colon + 1));
        MidiBytes bytes;
        std::string w;
        while (words >> w && w.size() == 2 && std::isxdigit(uint8_t(w[0])) &&
               std::isxdigit(uint8_t(w[1])))
            bytes.push_back(uint8_t(std::stoul(w, nullptr, 16)));
        if (!bytes.empty()) events.push_back(bytes);
    }
    return events;
}

bool JackServer::start(const std::string& server, const std::string& dir, std::string& error) {
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    // jackd inherits the ignored SIGPIPE: a client gone before the server then costs it a
    // failed write, not its life. Killed by the signal, it would keep its slot in JACK's
    // registry of servers (8 at most) for good.
    signal(SIGPIPE, SIG_IGN);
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
    return true;
}

bool JackPeer::start(const std::string& server, const std::string& dir, std::string& error) {
    if (!server_.start(server, dir, error)) return false;
    dump_log_ = dir + "/dump.log";
    if (!monitor_.start({"jack_midi_dump", "midi-monitor"}, dump_log_) ||
        !wait_until([] { return jack_port_exists("midi-monitor:input"); },
                    std::chrono::seconds(5))) {
        error = "jack_midi_dump has no port";
        return false;
    }
    return true;
}

} // namespace virella::test

/*
 * Runs a private JACK server on the dummy driver for tests, and a jack_midi_dump client whose log
 * records the MIDI that reaches it. JackServer::start claims a server name through a lock file,
 * points the environment at that name, then starts jackd and waits until it answers.
 * JackPeer::start builds on that with the dump client, and dumped_messages turns its log back into
 * bytes.
 */
#include "testing/jack_peer.h"

#include "testing/wait.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>
#include <sstream>

namespace virella::test {

// A port matches by prefix, since rfind from position 0 tests just the start of the line:
// "midi-monitor:in" would match "midi-monitor:input". With no server to ask, jack_lsp lists
// nothing and the answer is false.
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
        // Reading stops at the first word that is not two hex digits, so text after the bytes is
        // dropped: "12: 90 3c 64 note" gives 90 3C 64.
        while (words >> w && w.size() == 2 && std::isxdigit(uint8_t(w[0])) &&
               std::isxdigit(uint8_t(w[1])))
            bytes.push_back(uint8_t(std::stoul(w, nullptr, 16)));
        if (!bytes.empty()) events.push_back(bytes);
    }
    return events;
}

namespace {

constexpr int kPoolSize = 6; // leaves two of JACK's eight registry slots to servers not ours

std::string lock_dir() {
    const char* tmp = std::getenv("TMPDIR");
    return (tmp && *tmp) ? tmp : "/tmp";
}

} // namespace

bool JackServer::start(const std::string& server, const std::string& dir, std::string& error) {
    for (int k = 0; k < kPoolSize && lock_fd_ < 0; ++k) {
        const std::string name = "virella-test-" + std::to_string(k);
        const std::string path =
            lock_dir() + "/virella-jack-" + std::to_string(::getuid()) + "-" + name + ".lock";
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        // A name in use is skipped rather than waited for. The lock lasts as long as the
        // descriptor, so it is kept in lock_fd_, and the kernel drops it if the test dies.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        lock_fd_ = fd;
        name_ = name;
    }
    if (lock_fd_ < 0) {
        error = "every JACK server name of the tests is in use";
        return false;
    }
    // Set before any child starts, so that jackd, the JACK tools and clients in this process agree
    // on the name, and no client launches a server of its own.
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    // jackd inherits the ignored SIGPIPE: a client gone before the server then costs it a
    // failed write, not its life.
    signal(SIGPIPE, SIG_IGN);
    if (!jackd_.start({"jackd", "-n", name_, "-d", "dummy", "-r", "48000", "-p", "256"},
                      dir + "/jackd.log")) {
        error = "jackd does not start (" + server + ")";
        stop();
        return false;
    }
    ChildProcess waiter;
    // jack_wait gives up after 10 s by itself; the 15 s limit covers the case where it hangs.
    if (!waiter.start({"jack_wait", "-w", "-t", "10"}, dir + "/wait.log") ||
        waiter.wait(std::chrono::seconds(15)) != 0) {
        error = "the JACK server did not start (" + server + " as " + name_ + ")";
        stop();
        return false;
    }
    return true;
}

void JackServer::stop() {
    // The server ends before the lock is released, or another test could claim the name while it
    // is still in use.
    jackd_.stop();
    if (lock_fd_ >= 0) ::close(lock_fd_);
    lock_fd_ = -1;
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

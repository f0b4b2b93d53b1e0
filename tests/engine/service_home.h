// The pieces of the tests that run a player program with the real service: a private home
// (settings naming pxmpu.so, a machine whose MPU-401 streams to a capture file) and runtime
// directory, so that each test's service is its own, and the player as a child process.
#pragma once
#include <platform/midi_wire.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace virella::test {

struct ServiceHome {
    ServiceHome();
    ~ServiceHome();
    ServiceHome(const ServiceHome&) = delete;
    ServiceHome& operator=(const ServiceHome&) = delete;

    // Whether a manager service holds this runtime directory's lock.
    bool service_running() const;
    // Whether a manager service ever ran here: it leaves its runtime folder behind.
    bool service_ran() const;
    // Waits (up to 5 s) until no service holds it; whether none does.
    bool wait_service_gone() const;
    // What the interface sent, with the time each byte left.
    std::vector<platform::CapturedByte> bytes() const;

    std::string base, home, runtime, capture;
};

// A program run with its standard output and error in files.
class Player {
  public:
    Player(const std::vector<std::string>& command, const std::string& out_file,
           const std::string& err_file);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    // The exit code (128 + signal when a signal ended it), or -1 when the program did not end
    // within timeout_ms (it is then killed).
    int wait(int timeout_ms);
    void signal(int sig);

  private:
    pid_t pid_ = -1;
};

std::string read_text(const std::string& path);
// The directory of the build's programs.
std::string bin_dir();

} // namespace virella::test

// A test client program started by a test and driven one command line at a time.
#pragma once
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/types.h>

class Program {
  public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Sends a command and returns its answer line ("" if the program has gone).
    std::string command(const std::string& line);
    // Sends a command without reading its answer; answer() reads it later.
    void send(const std::string& line);
    std::string answer();
    // The answer if it comes within timeout_ms, else "timeout" (the answer is then lost).
    std::string answer_within(int timeout_ms);
    // The answer as a number; 0 when it is none.
    long long number(const std::string& line);
    void kill(int signal = SIGKILL);
    // Lets the program end as a user would end it, and waits for it.
    void finish();
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

// A private home and runtime directory for one test, with the manager's settings naming
// pxmpu.so and a machine whose MPU-401 at 0x330, IRQ 9, ends in a capture file.
struct ServiceEnvironment {
    ServiceEnvironment();
    ~ServiceEnvironment();
    std::string home, runtime, capture_file;
    // Waits (up to timeout_ms) until no service answers any more.
    bool wait_service_gone(int timeout_ms);
    bool service_running();
    // The running service's process, from its lock file; 0 when none.
    pid_t service_pid();
};

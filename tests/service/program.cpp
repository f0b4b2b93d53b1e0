/*
 * Drives a helper client over pipes and gives a test its own home and runtime directories. A
 * Program forks the client when constructed, trades command lines for answer lines, and closes the
 * pipes and reaps the child in finish(). ServiceEnvironment points environment variables at a
 * fresh temporary directory, so it has to exist before any Program, whose child inherits them at
 * the fork. Whether the service runs is judged by the lock file in that directory.
 */
#include "program.h"

#include "channel.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

Program::Program() {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        close(to_child[1]);
        close(from_child[0]);
        std::string path = std::string(VIRELLA_TEST_BIN_DIR) + "/service_test_client";
        execl(path.c_str(), "service_test_client", (char*)nullptr);
        _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    in_ = fdopen(to_child[1], "w");
    out_ = fdopen(from_child[0], "r");
}

Program::~Program() {
    finish();
}

// May run more than once: each member is reset after use, so the destructor finds nothing left to
// do after finish() or kill(). The input is closed before waitpid(), since the child may be
// waiting on it.
void Program::finish() {
    if (in_) {
        std::fputs("quit\n", in_);
        std::fclose(in_);
        in_ = nullptr;
    }
    if (out_) std::fclose(out_);
    out_ = nullptr;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void Program::send(const std::string& line) {
    std::fprintf(in_, "%s\n", line.c_str());
    std::fflush(in_);
}

std::string Program::answer() {
    char buffer[512];
    if (!std::fgets(buffer, sizeof buffer, out_)) return "";
    std::string s = buffer;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

std::string Program::answer_within(int timeout_ms) {
    // The reply is one short line: once any of it is readable, the rest follows at once.
    pollfd p{fileno(out_), POLLIN, 0};
    if (poll(&p, 1, timeout_ms) != 1) return "timeout";
    return answer();
}

std::string Program::command(const std::string& line) {
    send(line);
    return answer();
}

long long Program::number(const std::string& line) {
    std::string a = command(line);
    char* end = nullptr;
    long long v = std::strtoll(a.c_str(), &end, 10);
    // No digits at the start means no number: "" gives 0, while "42 rest" gives 42.
    return end == a.c_str() ? 0 : v;
}

void Program::kill(int signal) {
    ::kill(pid_, signal);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    // Nobody reads the pipe any more: close it without a last word.
    if (in_) std::fclose(in_);
    // With in_ null, finish() skips its "quit" line; writing that to a pipe without a reader would
    // raise SIGPIPE in the test.
    in_ = nullptr;
    finish();
}

ServiceEnvironment::ServiceEnvironment() {
    char pattern[] = "/tmp/virella-service-XXXXXX";
    fs::path base = mkdtemp(pattern);
    home = (base / "home").string();
    runtime = (base / "run").string();
    fs::create_directories(home);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("VIRELLA_HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    capture_file = home + "/capture.txt";
    std::ofstream(home + "/MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpu.so=2, 330, 0\n";
    std::ofstream(home + "/machine.ini")
        << "[Interface0]\nModel=MPU401\nBase=330\nIRQ=9\nOutput=capture:capture.txt\n";
}

// Programs declared after the environment are destroyed before it, so their clients are gone by
// now and the service can end before its directories are removed.
ServiceEnvironment::~ServiceEnvironment() {
    wait_service_gone(5000);
    std::error_code ec;
    fs::remove_all(fs::path(home).parent_path(), ec);
}

bool ServiceEnvironment::service_running() {
    // The service holds its lock file for its whole life; testing the lock disturbs nothing.
    int fd = open((runtime + "/virella/midiplx.lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    // The non-blocking attempt fails while the service holds the lock. When it succeeds, the
    // close() below gives the lock up again.
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

pid_t ServiceEnvironment::service_pid() {
    if (!service_running()) return 0;
    std::ifstream lock(runtime + "/virella/midiplx.lock");
    pid_t pid = 0;
    lock >> pid;
    return pid;
}

bool ServiceEnvironment::wait_service_gone(int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (!service_running()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

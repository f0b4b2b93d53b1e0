/*
 * Gives each test a manager service of its own by pointing the environment at a fresh temporary
 * tree, and runs a player as a child that inherits that environment. A ServiceHome must therefore
 * exist before its Player is started. The lock file in the runtime directory tells whether a
 * service still runs, and the capture file gives back the bytes it sent.
 */
#include "service_home.h"

#include "testing/wait.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace virella::test {

namespace fs = std::filesystem;

ServiceHome::ServiceHome() {
    char pattern[] = "/tmp/engine-service-XXXXXX";
    base = mkdtemp(pattern);
    home = base + "/home";
    runtime = base + "/run";
    fs::create_directories(home);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("VIRELLA_HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    capture = home + "/capture.txt";
    std::ofstream(home + "/MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpu.so=2, 330, 0\n";
    std::ofstream(home + "/machine.ini")
        << "[Interface0]\nModel=MPU401\nBase=330\nIRQ=9\nOutput=capture:capture.txt\n";
}

ServiceHome::~ServiceHome() {
    // A service that still runs could write into the tree while it is removed. After 5 s the
    // removal goes ahead regardless, with its errors dropped.
    wait_service_gone();
    std::error_code ec;
    fs::remove_all(base, ec);
}

bool ServiceHome::service_running() const {
    // Without O_CREAT a missing file means that no service runs, and asking does not create one.
    const int fd = open((runtime + "/virella/midiplx.lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    // The lock is only tried: failure means another process holds it, and success is undone by the
    // close.
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

bool ServiceHome::service_ran() const {
    return fs::exists(runtime + "/virella");
}

bool ServiceHome::wait_service_gone() const {
    return wait_until([&] { return !service_running(); }, std::chrono::seconds(5));
}

std::vector<platform::CapturedByte> ServiceHome::bytes() const {
    std::vector<platform::CapturedByte> out;
    platform::Capture::read_file(capture, out);
    return out;
}

Player::Player(const std::vector<std::string>& command, const std::string& out_file,
               const std::string& err_file) {
    std::vector<std::string> cmd = command;
    pid_ = fork();
    if (pid_ == 0) {
        const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        for (std::string& a : cmd) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit keeps the child from running the test process's
        // exit handlers and flushing its copied buffers.
        _exit(127);
    }
}

Player::~Player() {
    // A zero timeout kills and reaps a child that has not ended.
    if (pid_ > 0) wait(0);
}

int Player::wait(int timeout_ms) {
    if (pid_ <= 0) return -1;
    if (std::optional<int> status = wait_child(pid_, std::chrono::milliseconds(timeout_ms))) {
        // Once reaped, the pid may be reused by the system, so signal() and the destructor must no
        // longer see it.
        pid_ = -1;
        return exit_code(*status);
    }
    kill(pid_, SIGKILL);
    wait_child(pid_, std::chrono::seconds(10));
    pid_ = -1;
    return -1;
}

void Player::signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string bin_dir() {
    // The programs sit beside this test when the environment does not say where they are.
    const char* env = std::getenv("VIRELLA_BIN_DIR");
    return env && *env ? std::string(env)
                       : fs::read_symlink("/proc/self/exe").parent_path().string();
}

} // namespace virella::test

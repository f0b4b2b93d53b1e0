// Waiting in tests for what another thread or process does: a condition polled until it holds
// or a deadline passes, and a child process's end seen through its process file descriptor.
// No wait here lasts a fixed time: each ends soon after its event, or fails at its deadline.
#pragma once
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

namespace virella::test {

// Polls pred until it is true or limit has passed; whether it held. The poll starts fast and
// backs off to 10 ms, so a quick event costs little and a slow one little CPU.
template <class Pred> bool wait_until(Pred pred, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::chrono::microseconds pause(50);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end) return pred();
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
    }
    return true;
}

// Waits for child pid to end, up to limit, and reaps it: its wait status (as waitpid gives
// it), or nothing while it still runs.
inline std::optional<int> wait_child(pid_t pid, std::chrono::milliseconds limit) {
    int status = 0;
    const int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        // The descriptor becomes readable when the process ends.
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            const int n = poll(&p, 1, int(std::max<int64_t>(0, left.count())));
            if (n < 0 && errno == EINTR) continue;
            if (n != 0 || left.count() <= 0) break; // ended, failed, or out of time
        }
        close(fd);
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        return std::nullopt;
    }
    // No process descriptors (an old kernel): poll the child's state instead.
    bool ended = false;
    wait_until([&] { return ended = waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (ended) return status;
    return std::nullopt;
}

// The exit code a shell would report: the code, or 128 + the signal that ended it.
inline int exit_code(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace virella::test

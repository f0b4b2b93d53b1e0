// Programs a test starts and ends itself (a JACK server, a JACK MIDI monitor), by process id.
#pragma once
#include "testing/wait.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace virella::test {

class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts args[0] (searched in PATH) with stdout and stderr to output_file.
    bool start(const std::vector<std::string>& args, const std::string& output_file) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) pid_ = -1;
        return pid_ > 0;
    }
    // Waits for the program to end by itself; its exit status, or -1.
    int wait(std::chrono::milliseconds limit) {
        if (pid_ <= 0) return -1;
        const std::optional<int> status = wait_child(pid_, limit);
        if (!status) return -1;
        pid_ = -1;
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }
    // Asks the program to end, and kills it when it has not within 10 s. The grace is long: a
    // JACK server killed before it has unregistered keeps its slot in JACK's shared registry
    // (8 servers at most) for good, and a loaded machine can take seconds to shut one down.
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        if (wait(std::chrono::milliseconds(10000)) == -1 && pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

} // namespace virella::test

/*
 * Runs a Python script as a child process and talks to it over two pipes, one line out and one
 * line back. start() forks and execs the script and waits for its "ready" line. send() and burst()
 * go through ask(), which writes a command, waits with a time limit and reads a single answer.
 * stop() closes both pipes and then reaps the child.
 */
#include "jack_source.h"

#include "testing/wait.h"

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

bool JackSource::start(const std::vector<std::string>& names) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return false;
    const std::string script =
        std::string(VIRELLA_TEST_SOURCE_DIR) + "/tests/service/jack_source.py";
    std::vector<char*> argv{const_cast<char*>("/usr/bin/python3"),
                            const_cast<char*>(script.c_str())};
    for (const std::string& n : names) argv.push_back(const_cast<char*>(n.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        // The child must not keep the write end of its own input, or it would never see end of
        // file when stop() closes the parent's copy.
        close(to_child[1]);
        close(from_child[0]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    in_ = fdopen(to_child[1], "w");
    out_ = fdopen(from_child[0], "r");
    return pid_ > 0 && ask("", 10000) == "ready";
}

// Sends line (none when empty) and reads the next answer line, or "" after timeout_ms.
std::string JackSource::ask(const std::string& line, int timeout_ms) {
    if (!in_ || !out_) return "";
    if (!line.empty()) {
        std::fprintf(in_, "%s\n", line.c_str());
        std::fflush(in_);
    }
    pollfd p{fileno(out_), POLLIN, 0};
    // A child that has died also wakes poll(); fgets() then finds end of file, and the caller gets
    // "" without the full wait.
    if (poll(&p, 1, timeout_ms) != 1) return "";
    char buffer[128];
    if (!std::fgets(buffer, sizeof buffer, out_)) return "";
    std::string s = buffer;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

bool JackSource::send(int index, const std::string& hex) {
    return ask("send " + std::to_string(index) + " " + hex, 5000) == "done";
}

long JackSource::burst(int rounds, int seed) {
    const std::string a =
        ask("burst " + std::to_string(rounds) + " " + std::to_string(seed), 10000);
    if (a.rfind("done ", 0) != 0) return -1;
    // "done 48" gives 48: the number starts after the five characters of "done ".
    return std::stol(a.substr(5));
}

void JackSource::stop() {
    if (in_) std::fclose(in_);
    in_ = nullptr;
    if (out_) std::fclose(out_);
    out_ = nullptr;
    if (pid_ <= 0) return;
    if (!virella::test::wait_child(pid_, std::chrono::seconds(10))) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

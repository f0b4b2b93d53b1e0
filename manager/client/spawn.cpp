/*
 * Finds a runnable midiplxd and launches it detached, with its errors appended to a log in the
 * runtime directory. A true result means only that a launch was attempted: the caller must connect
 * to learn whether the service came up.
 */
#include "session.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef VIRELLA_INSTALL_BINDIR
#define VIRELLA_INSTALL_BINDIR "/usr/local/bin"
#endif

namespace midiplx::client {

namespace {

bool executable(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

std::string find_service() {
    if (const char* env = std::getenv("VIRELLA_MIDIPLXD"); env && executable(env)) return env;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&spawn_service), &info) && info.dli_fname) {
        std::string lib = info.dli_fname;
        // Keeps the trailing slash: /opt/v/lib/x.so gives /opt/v/lib/, so the first candidate is
        // /opt/v/lib/../bin/midiplxd.
        std::string dir = lib.substr(0, lib.rfind('/') + 1);
        for (const char* rel : {"../bin/midiplxd", "../../bin/midiplxd", "midiplxd"})
            if (executable(dir + rel)) return dir + rel;
    }
    std::string installed = std::string(VIRELLA_INSTALL_BINDIR) + "/midiplxd";
    return executable(installed) ? installed : std::string();
}

} // namespace

bool spawn_service(const std::string& runtime_dir) {
    std::string path = find_service();
    if (path.empty()) return false;
    std::string log = runtime_dir + "/midiplxd.log";
    // Double fork: the service belongs to no program, and no zombie is left behind.
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        if (fork() != 0) _exit(0);
        // A new session detaches the service from the caller's terminal, so a Ctrl-C there does
        // not reach it.
        setsid();
        int null = open("/dev/null", O_RDWR);
        int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err >= 0 ? err : null, 2);
        execl(path.c_str(), "midiplxd", "--runtime-dir", runtime_dir.c_str(), (char*)nullptr);
        // Reached only when execl fails; _exit keeps this forked copy from running the calling
        // program's exit handlers.
        _exit(127);
    }
    int status;
    waitpid(child, &status, 0);
    return true;
}

} // namespace midiplx::client

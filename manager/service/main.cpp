// midiplxd: the MIDI interface manager of this machine, shared by every program of its user.
// Started by the first OPENMIDI or SETSETUPMIDI when it is not running; ends when the manager
// has shut down after its last client.
#include "channel.h"
#include "device_wire.h"
#include "mmsystem/mm_virtual.h"
#include "platform/machine.h"
#include "platform/profile.h"
#include "service.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

midiplx::service::Service* running = nullptr;

void on_signal(int) {
    if (running) running->request_stop();
}

int usage() {
    std::fprintf(stderr,
                 "usage: midiplxd [--runtime-dir DIR] [--idle-exit MS] [--send-timeout MS]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    midiplx::service::Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        if (arg == "--runtime-dir")
            options.runtime_dir = argv[++i];
        else if (arg == "--idle-exit")
            options.idle_exit_ms = std::atoi(argv[++i]);
        else if (arg == "--send-timeout")
            options.send_timeout_ms = std::atoi(argv[++i]);
        else
            return usage();
    }
    std::string error;
    if (options.runtime_dir.empty()) options.runtime_dir = midiplx::ipc::runtime_directory(&error);
    if (options.runtime_dir.empty()) {
        std::fprintf(stderr, "midiplxd: %s\n", error.c_str());
        return 1;
    }
    // One service per user: whoever holds the lock serves; a second start just ends.
    int lock = open(midiplx::ipc::lock_path(options.runtime_dir).c_str(),
                    O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return 1;
    // A held lock is either a live service (it answers: nothing to do) or one that is ending
    // (it no longer answers: wait for it to let go, then serve).
    std::string path = midiplx::ipc::socket_path(options.runtime_dir);
    for (int tries = 0; flock(lock, LOCK_EX | LOCK_NB) != 0; ++tries) {
        int probe = midiplx::ipc::connect_socket(path);
        if (probe >= 0 || tries > 500) {
            if (probe >= 0) close(probe);
            return 0;
        }
        usleep(20000);
    }
    // The lock file names the running service's process.
    std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(lock, 0) != 0 || write(lock, pid.data(), pid.size()) < 0) return 1;

    mmsystem::set_message_sink(&midiplx::service::Service::keep_device_message);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);

    // A new installation has no settings file yet: its manager serves the Linux MIDI devices
    // and the built-in synthesizer through pxmpc.so, so a first song is heard at once. The
    // line's first number is the one the port installer gives the multimedia driver; a
    // nonzero one is what lets the preferences program choose its devices.
    if (access(platform::profile_path("MPlxDemo.INI").c_str(), F_OK) != 0) {
        platform::write_profile_string("MIDIPlx.Ports", "pxmpc.so", "999, 0, 0", "MPlxDemo.INI");
        platform::write_profile_string("MIDIPlx.Timer", "Multimedia", "0", "MPlxDemo.INI");
        platform::write_profile_string("MIDIPlx.Timer", "Timing", "1", "MPlxDemo.INI");
    }

    // The emulated interfaces the drivers reach, when this machine has a description of them.
    platform::Machine machine;
    machine.set_device_wires(midiplx::service::open_device_wire);
    std::string machine_file = platform::default_machine_path();
    if (access(machine_file.c_str(), R_OK) == 0)
        for (const auto& message : machine.load(machine_file))
            std::fprintf(stderr, "midiplxd: %s\n", message.c_str());

    int listener = midiplx::ipc::listen_socket(path, &error);
    if (listener < 0) {
        std::fprintf(stderr, "midiplxd: %s\n", error.c_str());
        return 1;
    }
    int code;
    {
        midiplx::service::Service service(options);
        running = &service;
        code = service.run(listener);
        // Stop taking connections before the lock goes, so the next start finds no stale socket.
        close(listener);
        unlink(path.c_str());
        running = nullptr;
    }
    close(lock);
    return code;
}

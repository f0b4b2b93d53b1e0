// The real manager service in a private settings directory, opened by this test program as an
// immediate client, with one output port: an MPU-401 model whose wire ends in a capture file,
// or JACK when the test runs a JACK peer.
#pragma once
#include "midiplx/midiplx.h"
#include "testing/private_home.h"
#include "testing/wait.h"

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace virella::test {

class LiveManager {
  public:
    enum class Port { mpu401, jack };

    bool make_home(const std::string& label, Port port) {
        base_ = std::filesystem::temp_directory_path() / (label + "-" + std::to_string(getpid()));
        if (!make_private_home(base_)) return false;
        if (port == Port::jack) {
            std::ofstream(home() / "MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpc.so=0, 0, 0\n";
            std::ofstream(home() / "SYSTEM.INI")
                << "[Virella.MMSystem]\nSynthesizer=0\nALSA=0\nJACK=1\n";
        } else {
            std::ofstream(home() / "MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpu.so=2, 330, 0\n";
            std::ofstream(home() / "machine.ini") << "[Interface0]\nModel=MPU401\nBase=330\n"
                                                     "IRQ=9\nOutput=capture:capture.txt\n";
        }
        return true;
    }
    // Opens the client, which starts the service; its handle, 0 on failure.
    int16_t open() {
        in_ = ALLOCMIDIRING(800);
        out_ = ALLOCMIDIRING(800);
        handle_ = OPENMIDI(0, 0, CF_IMMEDIATE, in_, out_);
        return handle_;
    }
    // Closes the client and waits for the service to end; the directory goes unless kept.
    void close(bool keep) {
        if (handle_) CLOSEMIDI(handle_);
        handle_ = 0;
        wait_until([&] { return !service_running(); }, std::chrono::seconds(10));
        if (in_) FREEMIDIBLOCK(in_);
        if (out_) FREEMIDIBLOCK(out_);
        in_ = out_ = nullptr;
        std::error_code ec;
        if (!keep) std::filesystem::remove_all(base_, ec);
    }
    bool service_running() const {
        // The service holds its lock file for its whole life.
        const int fd = ::open((base_ / "run/virella/midiplx.lock").c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return false;
        const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return held;
    }
    int16_t handle() const { return handle_; }
    std::filesystem::path base() const { return base_; }
    std::filesystem::path home() const { return base_ / "home"; }

  private:
    std::filesystem::path base_;
    RINGBUF* in_ = nullptr;
    RINGBUF* out_ = nullptr;
    int16_t handle_ = 0;
};

// What the manager holds for a key: {note, channel, port}.
inline std::array<uint8_t, 3> manager_key(int map, int key) {
    std::array<uint8_t, 3> e{1, 2, 3};
    GETKEYMAPDATA(int16_t(map), int16_t(key), e.data());
    return e;
}

} // namespace virella::test

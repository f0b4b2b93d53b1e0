// The engine's link through libmidiplx to a service of this test's own: STOREMIDIOUT reads
// no byte past the length the engine gives, as the in-process link does not.
#include "engine/midiplx_link.h"
#include "testing/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace virella::test {
namespace {

namespace fs = std::filesystem;

// A private home whose settings name pxmpu.so on an MPU-401 model, and a runtime directory.
struct LinkHome {
    LinkHome() {
        char pattern[] = "/tmp/engine-link-XXXXXX";
        base = mkdtemp(pattern);
        const std::string home = base + "/home", runtime = base + "/run";
        fs::create_directories(home);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("VIRELLA_HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        std::ofstream(home + "/MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpu.so=2, 330, 0\n";
        std::ofstream(home + "/machine.ini")
            << "[Interface0]\nModel=MPU401\nBase=330\nIRQ=9\nOutput=capture:capture.txt\n";
    }
    ~LinkHome() {
        // The service ends after its last client closed: its files go after it.
        virella::test::wait_until([this] { return !service_running(); }, std::chrono::seconds(10));
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    bool service_running() const {
        const int fd = open((base + "/run/virella/midiplx.lock").c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return false;
        const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
        close(fd);
        return held;
    }
    std::string base;
};

struct BoundCase {
    const char* what;
    int16_t flags;
    std::vector<uint8_t> message; // then bytes past the bound, all below 0x80
    size_t length;
    int16_t consumed;
    uint16_t stored; // bytes the ring's write index moved by
};

TEST(MidiplxLink, StoreReadsNothingPastTheMessagesLength) {
    LinkHome home;
    std::unique_ptr<ManagerLink> link = make_midiplx_link();
    ASSERT_TRUE(link->load_library());
    // One client stays open throughout, so that one service serves every case.
    RINGBUF* keeper_ring = link->allocate_ring(800);
    ASSERT_TRUE(keeper_ring);
    const int16_t keeper = link->OPENMIDI(1, 2, CF_IMMEDIATE, nullptr, keeper_ring);
    ASSERT_GE(keeper, MIDIPLX_HANDLE_BASE);
    const BoundCase cases[] = {
        {"a timed note-on one byte short", CF_TICKTIME, {0x90, 0, 0, 0, 0, 60, 100}, 6, 0, 0},
        {"a whole timed note-on", CF_TICKTIME, {0x90, 0, 0, 0, 0, 60, 100}, 7, 7, 8},
        {"an untimed note-on one byte short", CF_IMMEDIATE, {0x90, 60, 100}, 2, 0, 0},
        {"a timed exclusive head cut short", CF_TICKTIME, {0xF0, 0, 0, 0, 0, 1, 2}, 3, 0, 0},
        {"timed exclusive data", CF_TICKTIME, {0xF0, 0, 0, 0, 0, 0x10, 0x20, 0x30}, 6, 6, 7},
        {"untimed exclusive data", CF_IMMEDIATE, {0x10, 0x20, 0x30, 0x40}, 2, 2, 2},
        {"data up to its end", CF_IMMEDIATE, {0x10, 0x20, 0xF7, 0x40}, 4, 3, 2},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.what);
        RINGBUF* in = link->allocate_ring(800);
        RINGBUF* out = link->allocate_ring(0x4000);
        ASSERT_TRUE(in && out);
        const int16_t handle = link->OPENMIDI(1, 1, c.flags, in, out);
        ASSERT_GE(handle, MIDIPLX_HANDLE_BASE);
        const uint16_t before = layouts::ring::load_write(out);
        EXPECT_EQ(link->STOREMIDIOUT(handle, c.message.data(), 0, c.length), c.consumed);
        EXPECT_EQ(layouts::ring::used(0x4000, layouts::ring::load_write(out), before), c.stored);
        link->CLOSEMIDI(handle);
        link->free_block(in);
        link->free_block(out);
    }
    link->CLOSEMIDI(keeper);
    link->free_block(keeper_ring);
}

} // namespace
} // namespace virella::test

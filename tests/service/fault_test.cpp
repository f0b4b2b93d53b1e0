// The service under faults: programs killed at any moment, programs that stop reading, a
// service that dies or stops, resources running out. Nothing may hang, crash or leave a note.
#include "channel.h"
#include "program.h"
#include "testing/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Follows a capture file as it grows and keeps which notes sound (by channel and key).
class CaptureFollower {
  public:
    explicit CaptureFollower(std::string file) : file_(std::move(file)) {}
    void update() {
        std::ifstream in(file_);
        in.seekg(std::streamoff(offset_));
        std::string text(1 << 20, '\0'); // a bounded piece at a time
        in.read(text.data(), std::streamsize(text.size()));
        text.resize(size_t(in.gcount()));
        size_t end = text.rfind('\n');
        if (end == std::string::npos) return;
        offset_ += end + 1;
        std::istringstream lines(text.substr(0, end + 1));
        unsigned long long t;
        unsigned port, byte;
        while (lines >> t >> port >> std::hex >> byte >> std::dec) {
            ++bytes_;
            take(uint8_t(byte));
        }
    }
    size_t bytes() const { return bytes_; }
    const std::map<int, int>& sounding() const { return sounding_; }
    // Waits until the capture holds at least n bytes in all.
    bool wait_bytes(size_t n, int timeout_ms) {
        return wait([&] { return bytes_ >= n; }, timeout_ms);
    }
    bool wait_silent(int timeout_ms) {
        return wait([&] { return sounding_.empty(); }, timeout_ms);
    }

  private:
    template <class F> bool wait(F done, int timeout_ms) {
        auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            update();
            if (done()) return true;
            if (Clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void take(uint8_t b) {
        if (b >= 0xF8) return;
        if (b & 0x80) {
            status_ = b;
            count_ = 0;
            return;
        }
        data_[count_++] = b;
        if (count_ < 2) return;
        count_ = 0;
        int key = (status_ & 0x0F) * 128 + data_[0];
        if ((status_ & 0xF0) == 0x90 && data_[1] > 0)
            ++sounding_[key];
        else if ((status_ & 0xE0) == 0x80 && sounding_.count(key) && --sounding_[key] == 0)
            sounding_.erase(key);
    }
    std::string file_;
    size_t offset_ = 0, bytes_ = 0;
    uint8_t status_ = 0, data_[2] = {}, count_ = 0;
    std::map<int, int> sounding_;
};

std::string text_of(const std::map<int, int>& sounding) {
    std::ostringstream out;
    for (auto& [key, count] : sounding)
        out << "channel " << key / 128 + 1 << " key " << key % 128 << " x" << count << "; ";
    return out.str();
}

size_t mapping_count(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    size_t lines = 0;
    for (std::string line; std::getline(maps, line);) ++lines;
    return lines;
}

TEST(ServiceFaults, OneTempoBufferHandedOverAgainIsMappedOnce) {
    ServiceEnvironment env;
    Program a;
    int h = a.number("open 1 1 0");
    ASSERT_GE(h, 32);
    ASSERT_EQ(a.command("tempo-repeat " + std::to_string(h) + " 1"), "1");
    pid_t service = env.service_pid();
    size_t before = mapping_count(service);
    EXPECT_EQ(a.command("tempo-repeat " + std::to_string(h) + " 5000"), "5000");
    EXPECT_LE(mapping_count(service), before + 4) << "mapped once, not once per call";
    EXPECT_EQ(a.number("info 99"), 0x00020002) << "the service serves on";
}

// A connection the service cannot give its threads is refused; the service lives on.
TEST(ServiceFaults, AllocationFailureRefusesOneConnectionAndEndsNothing) {
    ServiceEnvironment env;
    Program keeper;
    ASSERT_GE(keeper.number("open 4 0 0"), 32);
    pid_t service = env.service_pid();
    ASSERT_GT(service, 0);
    rlimit old{};
    ASSERT_EQ(prlimit(service, RLIMIT_AS, nullptr, &old), 0);
    std::ifstream status("/proc/" + std::to_string(service) + "/status");
    size_t vm_kb = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) vm_kb = std::stoul(line.substr(7));
    ASSERT_GT(vm_kb, 0u);
    rlimit tight = old;
    tight.rlim_cur = (vm_kb + 2048) * 1024; // no room for another thread's stack
    ASSERT_EQ(prlimit(service, RLIMIT_AS, &tight, nullptr), 0);
    {
        using namespace midiplx::ipc;
        int fd = connect_socket(socket_path(env.runtime + "/virella"));
        ASSERT_GE(fd, 0);
        Packet welcome;
        receive_packet(fd, welcome, 5000); // refused or served: either way no crash
        welcome.close_fds();
        close(fd);
    }
    ASSERT_EQ(prlimit(service, RLIMIT_AS, &old, nullptr), 0);
    EXPECT_EQ(keeper.number("info 99"), 0x00020002) << "the service still serves";
    EXPECT_EQ(env.service_pid(), service);
    Program next;
    EXPECT_GE(next.number("open 4 0 0"), 32);
}

TEST(ServiceFaults, StoppedProgramDelaysNoOtherProgram) {
    ServiceEnvironment env;
    Program stopped, busy, player;
    ASSERT_GE(stopped.number("open 1 1 0"), 32);
    ::kill(stopped.pid(), SIGSTOP);
    busy.send("bpm-repeat 1000"); // a notice to the stopped program each time
    EXPECT_EQ(busy.answer_within(30000), "ok");
    ASSERT_GE(player.number("open 1 2 4096"), 32);
    player.send("start");
    EXPECT_EQ(player.answer_within(15000), "1") << "the start waits out its time-out only";
    ::kill(stopped.pid(), SIGCONT);
}

// Kills a program at random moments while its notes play through each path; every note it
// started must end each time.
TEST(ServiceFaults, KilledProgramLeavesNoNoteOnAnyPath) {
    ServiceEnvironment env;
    Program keeper; // keeps the service and its clock running between the kills
    ASSERT_GE(keeper.number("open 1 0 4096"), 32);
    ASSERT_EQ(keeper.number("start"), 1);
    CaptureFollower capture(env.capture_file);
    std::mt19937 random(std::random_device{}());
    for (const char* mode : {"timed", "immediate", "message", "all"}) {
        for (int kill = 0; kill < 25; ++kill) {
            Program victim;
            int timed = victim.number("open 1 0 4096");
            int immediate = victim.number("open 4 0 4096");
            ASSERT_GE(timed, 32);
            ASSERT_GE(immediate, 32);
            capture.update();
            size_t start = capture.bytes();
            victim.send("stress " + std::string(mode) + " " + std::to_string(timed) + " " +
                        std::to_string(immediate));
            ASSERT_EQ(victim.answer(), "go");
            // A random moment: after a random number of the victim's bytes have left.
            ASSERT_TRUE(capture.wait_bytes(start + 10 + random() % 400, 5000)) << mode;
            victim.kill(SIGKILL);
            EXPECT_TRUE(capture.wait_silent(3000))
                << mode << " kill " << kill << " left " << text_of(capture.sounding());
            if (!capture.sounding().empty()) return;
        }
    }
    EXPECT_EQ(keeper.number("info 7"), 1) << "the clock ran on for the keeper";
}

TEST(ServiceFaults, ShuttingDownEndsEveryNoteStillSounding) {
    struct Case {
        const char* name;
        bool terminate_service; // else the program quits as a user quits it
    };
    for (Case c : {Case{"program quits", false}, Case{"service terminated", true}}) {
        ServiceEnvironment env;
        CaptureFollower capture(env.capture_file);
        {
            Program p;
            int h = p.number("open 1 0 4096");
            ASSERT_GE(h, 32);
            EXPECT_EQ(p.number("store " + std::to_string(h) + " 0 90 00 00 00 00 3c 64"), 7);
            EXPECT_EQ(p.number("sendmsg 0 91 40 7f"), 1);
            EXPECT_EQ(p.number("start"), 1);
            ASSERT_TRUE(capture.wait_bytes(6, 5000)) << c.name;
            capture.update();
            EXPECT_EQ(capture.sounding().size(), 2u) << c.name;
            if (c.terminate_service) {
                ::kill(env.service_pid(), SIGTERM);
                ASSERT_TRUE(env.wait_service_gone(5000)) << c.name;
            }
        }
        ASSERT_TRUE(env.wait_service_gone(5000)) << c.name;
        capture.update();
        EXPECT_TRUE(capture.sounding().empty()) << c.name << ": " << text_of(capture.sounding());
    }
}

TEST(ServiceFaults, TwoThreadsStoringIntoOneRingLoseNothing) {
    ServiceEnvironment env;
    Program p;
    for (int round = 0; round < 5; ++round) {
        int h = p.number("open 1 0 33000"); // timed, and the clock stops: nothing drains it
        ASSERT_GE(h, 32);
        // Each stored note is an 8-byte record: every store answered as done is in the ring.
        EXPECT_EQ(p.command("threads " + std::to_string(h) + " 2000"), "4000 32000") << round;
    }
}

TEST(ServiceFaults, CallsFailOnceTheServiceHasDied) {
    ServiceEnvironment env;
    Program p;
    int h = p.number("open 1 1 4096");
    ASSERT_GE(h, 32);
    ::kill(env.service_pid(), SIGKILL);
    ASSERT_TRUE(env.wait_service_gone(5000));
    EXPECT_EQ(p.command("gone 5000"), "gone") << "the program is told";
    EXPECT_EQ(p.command("store " + std::to_string(h) + " 0 90 00 00 00 00 3c 64"), "0")
        << "nothing is stored into a ring that nobody drains";
    EXPECT_EQ(p.command("info 99"), "0");
    EXPECT_EQ(p.command("start"), "0");
    EXPECT_EQ(p.command("gone 0"), "closed");
}

TEST(ServiceFaults, CallsToAStoppedServiceEndInTheirTimeOut) {
    ServiceEnvironment env;
    setenv("VIRELLA_MIDIPLX_TIMEOUT_MS", "1000", 1);
    Program p;
    unsetenv("VIRELLA_MIDIPLX_TIMEOUT_MS");
    ASSERT_GE(p.number("open 4 0 0"), 32);
    pid_t service = env.service_pid();
    ::kill(service, SIGSTOP);
    // The signal takes effect a little later on a loaded machine: call once it has.
    ASSERT_TRUE(virella::test::wait_until(
        [&] {
            std::ifstream stat("/proc/" + std::to_string(service) + "/stat");
            std::string pid, name, state;
            stat >> pid >> name >> state;
            return state == "T" || state == "t";
        },
        std::chrono::seconds(5)));
    p.send("info 99");
    EXPECT_EQ(p.answer_within(10000), "0") << "the call gives up";
    EXPECT_EQ(p.command("gone 2000"), "gone");
    ::kill(service, SIGCONT);
}

} // namespace

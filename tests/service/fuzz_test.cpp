// Malformed and hostile requests: the service survives them and keeps serving other programs.
#include "channel.h"
#include "midiplx/types.h"
#include "platform/midi_wire.h"
#include "program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/mman.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace midiplx::ipc;

class RawClient {
  public:
    explicit RawClient(const std::string& runtime) : path_(socket_path(runtime + "/virella")) {
        reconnect();
    }
    ~RawClient() {
        if (fd_ >= 0) close(fd_);
    }
    void reconnect() {
        if (fd_ >= 0) close(fd_);
        fd_ = connect_socket(path_);
        Packet welcome;
        if (fd_ >= 0) receive_packet(fd_, welcome, 2000);
    }
    // Sends a call and waits for its result; reconnects when the service cut us off.
    bool call(Call c, const void* payload = nullptr, size_t size = 0, const int* fds = nullptr,
              int nfds = 0, int64_t* value = nullptr) {
        c.fd_count = uint16_t(nfds);
        if (!send_packet(fd_, Kind::call, ++seq_, &c, sizeof c, payload, size, fds, nfds)) {
            reconnect();
            return false;
        }
        for (;;) {
            Packet p;
            int r = receive_packet(fd_, p, 3000);
            if (r != 1) {
                reconnect();
                return false;
            }
            p.close_fds();
            if (Kind(p.header.kind) == Kind::result && p.header.seq == seq_) {
                Result res{};
                p.get(res);
                if (value) *value = res.value;
                return true;
            }
        }
    }
    void raw(const void* bytes, size_t n) {
        if (::send(fd_, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) reconnect();
    }
    // Sends a call and does not wait for its result; false when the service took nothing
    // from the socket for timeout_ms.
    bool call_unread(Call c, int timeout_ms) {
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, timeout_ms) != 1) return false;
        return send_packet(fd_, Kind::call, ++seq_, &c, sizeof c, nullptr, 0, nullptr, 0, true);
    }
    void drain() {
        Packet p;
        while (receive_packet(fd_, p, 0) == 1) p.close_fds();
    }

  private:
    std::string path_;
    int fd_ = -1;
    uint32_t seq_ = 0;
};

Call make_call(uint16_t ordinal, std::initializer_list<int64_t> args) {
    Call c{};
    c.ordinal = ordinal;
    int i = 0;
    for (auto a : args) c.args[i++] = a;
    return c;
}

int memfd(size_t bytes, bool sealed) {
    int fd = memfd_create("fuzz", MFD_ALLOW_SEALING);
    ftruncate(fd, off_t(bytes));
    if (sealed) fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW);
    return fd;
}

TEST(ServiceFuzz, MalformedRequestsLeaveTheServiceServingOthers) {
    ServiceEnvironment env;
    Program good;
    int good_handle = good.number("open 4 0 0");
    ASSERT_GE(good_handle, 32);
    RawClient bad(env.runtime);

    // Descriptors that are not what they claim: a pipe, an unsealed memfd, one too small.
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    int fake[] = {pipe_fds[0], memfd(4096, false), memfd(8, true)};
    for (int fd : fake) {
        int64_t handle = -1;
        bad.call(make_call(OP_OPENMIDI, {0, 0, CF_TICKTIME, 800, -1}), nullptr, 0, &fd, 1, &handle);
        EXPECT_EQ(handle, 0);
    }
    // Another program's handle is not ours to use or close.
    int64_t r = 0;
    bad.call(make_call(OP_CLOSEMIDI, {good_handle}));
    bad.call(make_call(OP_OUTBUFFERSTATUS, {good_handle}), nullptr, 0, nullptr, 0, &r);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(good.number("info 35"), 1) << "the other program's client is still open";

    // A real ring whose header we corrupt while the manager drains it.
    int ring_fd = memfd(RINGBUF_BLOCK_SIZE(256), true);
    auto* ring = static_cast<RINGBUF*>(
        mmap(nullptr, RINGBUF_BLOCK_SIZE(256), PROT_READ | PROT_WRITE, MAP_SHARED, ring_fd, 0));
    ring->size = 256;
    int64_t own = 0;
    bad.call(make_call(OP_OPENMIDI, {0, 0, CF_IMMEDIATE, -1, 256}), nullptr, 0, &ring_fd, 1, &own);
    ASSERT_GE(own, 32);

    std::mt19937 rng(20261220);
    auto any = [&](int64_t lo, int64_t hi) {
        return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
    };
    for (int round = 0; round < 1500; ++round) {
        switch (any(0, 3)) {
        case 0: { // bytes that are no record at all
            uint8_t junk[64];
            for (auto& b : junk) b = uint8_t(any(0, 255));
            bad.raw(junk, size_t(any(0, sizeof junk)));
            break;
        }
        case 1: { // a corrupted ring
            uint16_t* fields = reinterpret_cast<uint16_t*>(ring);
            fields[any(0, 3)] = uint16_t(any(0, 65535));
            for (int i = 0; i < 16; ++i) ringbuf_data(ring)[any(0, 255)] = uint8_t(any(0, 255));
            break;
        }
        default: { // any export with any arguments (but the start delay's wait)
            uint16_t ordinal = uint16_t(any(0, 60));
            if (ordinal == OP_STARTMIDICLOCK || ordinal == OP_OPENMIDI) ordinal = OP_INFOMIDI;
            Call c{};
            c.ordinal = ordinal;
            for (size_t k = 0; k < 6; ++k)
                c.args[k] = any(0, 3) == 0 ? any(INT64_MIN, INT64_MAX) : any(-2, 70000);
            c.args[0] = any(0, 1) ? own : c.args[0];
            std::vector<uint8_t> payload(size_t(any(0, 40)));
            for (auto& b : payload) b = uint8_t(any(0, 255));
            bad.call(c, payload.data(), payload.size());
        }
        }
        bad.drain();
    }
    EXPECT_EQ(good.number("info 99"), 2 | (2 << 16)) << "the service still answers";
    // The other program's messages still reach the interface.
    size_t before = 0;
    {
        std::vector<platform::CapturedByte> bytes;
        platform::Capture::read_file(env.capture_file, bytes);
        before = bytes.size();
    }
    EXPECT_EQ(good.number("sendmsg 0 90 3c 64"), 1);
    std::vector<platform::CapturedByte> after;
    for (int i = 0; i < 100 && after.size() < before + 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        platform::Capture::read_file(env.capture_file, after);
    }
    ASSERT_GE(after.size(), before + 3);
    EXPECT_EQ(after[after.size() - 3].byte, 0x90);
    EXPECT_EQ(after.back().byte, 0x64);
    close(pipe_fds[1]);
    for (int fd : fake) close(fd);
}

// A program that sends call after call and never reads a result must not hold up the others.
TEST(ServiceFuzz, ClientThatNeverReadsHoldsUpNoOtherProgram) {
    ServiceEnvironment env;
    Program player;
    ASSERT_GE(player.number("open 1 2 4096"), 32);
    RawClient flood(env.runtime);
    int64_t own = 0;
    ASSERT_TRUE(flood.call(make_call(OP_OPENMIDI, {0, 5, CF_TICKTIME, -1, -1}), nullptr, 0, nullptr,
                           0, &own));
    ASSERT_GE(own, 32);
    // Each send may wait while a loaded machine lets the service catch up; one that cannot go
    // through within 10 s means the service stopped reading.
    int sent = 0;
    while (sent < 2000 && flood.call_unread(make_call(OP_INFOMIDI, {MS_VERSION}), 10000)) ++sent;
    EXPECT_EQ(sent, 2000) << "the service reads on while the results wait";
    player.send("start"); // a notice that waits for the flood's answer, which never comes
    EXPECT_EQ(player.answer_within(15000), "1");
    EXPECT_EQ(player.number("info 99"), 2 | (2 << 16));
}

} // namespace

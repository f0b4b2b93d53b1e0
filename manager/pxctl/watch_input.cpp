/*
 * Opens a client with an input ring, then alternates between waiting for a notice and emptying the
 * ring to standard output. The loop ends on a signal, at the deadline or when the manager goes,
 * and all three ways pass through a last drain and the close. One Exclusive lives across all
 * drains, so a long exclusive may be split between them.
 */
#include "watch_input.h"

#include "midiplx/midiplx.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>

namespace pxctl {
namespace {

std::atomic<bool> interrupted{false};

void on_signal(int) {
    interrupted.store(true);
}

constexpr uint16_t window = 2;
// Also the size of drain's buffer, so that a record the ring can hold fits there.
constexpr uint16_t ring_size = 4096;

// Where the exclusive being received began: its data records carry no port or time.
struct Exclusive {
    uint32_t time = 0;
    int port = 0;
};

// A record of at least 6 bytes starting at 0x80 or above has its own header: 90 00 10 27 00 00 3c
// 64 prints time 10000, port 0, then 90 3c 64. Others take time and port from open, which only an
// F0 record changes.
void print_record(const uint8_t* r, int n, Exclusive& open) {
    uint32_t time = open.time;
    int port = open.port;
    int first = 0;
    if (n >= 6 && r[0] >= 0x80) { // status, port, time (4 bytes little-endian), data
        port = r[1];
        time = uint32_t(r[2]) | uint32_t(r[3]) << 8 | uint32_t(r[4]) << 16 | uint32_t(r[5]) << 24;
        if (r[0] == 0xF0) open = {time, port};
        std::printf("%10u %2d %02x", time, port, r[0]);
        first = 6;
    } else {
        std::printf("%10u %2d", time, port);
    }
    for (int i = first; i < n; ++i) std::printf(" %02x", r[i]);
    std::printf("\n");
}

// Prints every record waiting in the ring.
void drain(int16_t handle, Exclusive& open) {
    uint8_t buffer[ring_size];
    while (const int16_t n = GETMIDIMESSAGEIN(handle, buffer, sizeof buffer))
        print_record(buffer, n, open);
    std::fflush(stdout);
}

} // namespace

int watch_input(double seconds) {
    RINGBUF* in = ALLOCMIDIRING(ring_size);
    if (!in) {
        std::fprintf(stderr, "pxctl: no memory for the input ring\n");
        return 1;
    }
    struct sigaction action = {};
    action.sa_handler = on_signal;
    // Installed before OPENMIDI, so an interrupt while opening sets the flag and the loop below
    // never starts.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    const int16_t handle = OPENMIDI(0, window, CF_MSECTIME, in, nullptr);
    if (!handle) {
        std::fprintf(stderr, "pxctl: cannot open the MIDI interface manager: %s\n",
                     MIDIMANAGERERROR());
        return 1;
    }
    std::printf("watching input (%d ports)\n", INFOMIDI(MS_INPORTCOUNT));
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Exclusive open;
    int code = 0;
    while (!interrupted.load()) {
        if (seconds > 0 && std::chrono::steady_clock::now() >= end) break;
        // PXM_INPUT wakes the loop; the short wait only looks at the flag and the time.
        MIDINOTICE n;
        const int r = GETMIDINOTICE(&n, 100);
        if (r < 0 || (r == 1 && n.msg == MIDI_MANAGER_GONE)) {
            std::fprintf(stderr, "pxctl: the manager has gone\n");
            code = 1;
            break;
        }
        drain(handle, open);
    }
    drain(handle, open);
    // The client closes before its ring is freed, since the ring is in use while the client is
    // open.
    CLOSEMIDI(handle);
    FREEMIDIBLOCK(in);
    return code;
}

} // namespace pxctl

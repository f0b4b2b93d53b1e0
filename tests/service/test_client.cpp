// A client program for the service tests: reads one command per line on standard input and
// answers one line on standard output, so a test can drive several programs at once.
#include "midiplx/midiplx.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::map<int, RINGBUF*> out_rings;
int32_t release_answer = 0;
std::vector<MIDINOTICE> seen;

int32_t window_proc(void*, uint16_t window, uint16_t msg, uint16_t wparam, int64_t lparam) {
    seen.push_back({window, msg, wparam, lparam, 0});
    return msg == PXM_RELEASETEMPOMAP ? release_answer : 0;
}

std::vector<uint8_t> hex_bytes(std::istringstream& in) {
    std::vector<uint8_t> bytes;
    std::string h;
    while (in >> h) bytes.push_back(uint8_t(std::strtoul(h.c_str(), nullptr, 16)));
    return bytes;
}

// Waits for a notice with this message number, and this wParam unless it is -1 (also one
// already answered by window_proc).
std::string expect(int msg, int timeout_ms, int wparam = -1) {
    auto wanted = [&](const MIDINOTICE& n) {
        return n.msg == msg && (wparam < 0 || n.wparam == wparam);
    };
    for (auto it = seen.begin(); it != seen.end(); ++it)
        if (wanted(*it)) {
            auto n = *it;
            seen.erase(it);
            return std::to_string(n.wparam) + " " + std::to_string(n.lparam);
        }
    MIDINOTICE n;
    while (GETMIDINOTICE(&n, timeout_ms) == 1)
        if (wanted(n)) return std::to_string(n.wparam) + " " + std::to_string(n.lparam);
    return "timeout";
}

// stress MODE TIMED IMMEDIATE: plays notes without end through the timed client's ring, the
// immediate client's ring and SENDMIDIMESSAGE (MODE: timed, immediate, message or all), so
// that a kill at any moment leaves notes sounding and records not yet played.
std::string stress(std::istringstream& in) {
    std::string mode;
    int timed = 0, immediate = 0;
    in >> mode >> timed >> immediate;
    bool all = mode == "all";
    std::printf("go\n");
    for (uint32_t i = 0;; ++i) {
        uint8_t key = uint8_t(40 + i % 40);
        // A round trip each time paces the loop; timed notes fall due a little later, so that
        // some always wait in the ring.
        uint32_t now = uint32_t(INFOMIDI(MS_TICKTIME));
        for (uint8_t velocity : {uint8_t(100), uint8_t(0)}) {
            if (all || mode == "timed") {
                uint32_t due = now + (velocity ? 2 : 6);
                uint8_t note[] = {
                    0x90, uint8_t(due), uint8_t(due >> 8), uint8_t(due >> 16), uint8_t(due >> 24),
                    key,  velocity};
                STOREMIDIOUT(int16_t(timed), note, 0);
            }
            if (all || mode == "immediate") {
                uint8_t note[] = {0x91, uint8_t(key + 1), velocity};
                STOREMIDIOUT(int16_t(immediate), note, 0);
            }
            if (all || mode == "message") {
                uint8_t note[] = {0x92, uint8_t(key + 2), velocity};
                SENDMIDIMESSAGE(3, note, 0);
            }
        }
    }
}

// read HANDLE MAX: takes up to MAX records from the input ring; answers them in hex, records
// parted by ",", or "none".
std::string read_input(std::istringstream& in) {
    int h = 0, max = 0;
    in >> h >> max;
    std::string out;
    uint8_t buffer[256];
    for (int i = 0; i < max; ++i) {
        const int16_t n = GETMIDIMESSAGEIN(int16_t(h), buffer, sizeof buffer);
        if (n <= 0) break;
        if (!out.empty()) out += ",";
        for (int k = 0; k < n; ++k) {
            char b[4];
            std::snprintf(b, sizeof b, k ? " %02x" : "%02x", buffer[k]);
            out += b;
        }
    }
    return out.empty() ? "none" : out;
}

std::string run(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "open") { // open FLAGS WINDOW OUTRINGSIZE
        int flags = 0, window = 0, ring = 0;
        in >> flags >> window >> ring;
        RINGBUF* out = ring ? ALLOCMIDIRING(uint16_t(ring)) : nullptr;
        RINGBUF* input = ALLOCMIDIRING(800);
        if (window) SETMIDIWINDOWPROC(uint16_t(window), window_proc, nullptr);
        int16_t h = OPENMIDI(0, uint16_t(window), int16_t(flags), input, out);
        if (h) out_rings[h] = out;
        return std::to_string(h);
    }
    if (cmd == "close") {
        int h;
        in >> h;
        CLOSEMIDI(int16_t(h));
        return "ok";
    }
    if (cmd == "info") {
        int sel;
        in >> sel;
        return std::to_string(INFOMIDI(int16_t(sel)));
    }
    if (cmd == "set") {
        int sel, value;
        in >> sel >> value;
        SETFLAGSMIDI(int16_t(sel), uint16_t(value));
        return "ok";
    }
    if (cmd == "store") { // store HANDLE PORT hex...
        int h, port;
        in >> h >> port;
        auto bytes = hex_bytes(in);
        return std::to_string(STOREMIDIOUT(int16_t(h), bytes.data(), int16_t(port)));
    }
    if (cmd == "sendmsg") {
        int port;
        in >> port;
        auto bytes = hex_bytes(in);
        return std::to_string(SENDMIDIMESSAGE(int16_t(bytes.size()), bytes.data(), int16_t(port)));
    }
    if (cmd == "start") return std::to_string(STARTMIDICLOCK(1));
    if (cmd == "stop") return std::to_string(STOPMIDICLOCK());
    if (cmd == "expect") {
        int msg, timeout;
        in >> std::hex >> msg >> std::dec >> timeout;
        return expect(msg, timeout);
    }
    if (cmd == "tempo") { // tempo HANDLE: hands over a one-entry tempo map; prints result address
        int h;
        in >> h;
        RINGBUF* map = ALLOCMIDIRING(64);
        uint8_t entry[8] = {CONDUCTOR_TEMPO, 0, 0, 0, 0, 100, 0, CONDUCTOR_END};
        std::memcpy(ringbuf_data(map), entry, sizeof entry);
        map->write = sizeof entry;
        int16_t r = SETMIDITEMPOMAP(int16_t(h), map);
        return std::to_string(r) + " " + std::to_string(reinterpret_cast<intptr_t>(map));
    }
    if (cmd == "answer") {
        in >> release_answer;
        return "ok";
    }
    if (cmd == "pump") { // answers and collects notices for a while
        int ms;
        in >> ms;
        MIDINOTICE n;
        int count = 0;
        for (int left = ms; left > 0; left -= 20)
            while (GETMIDINOTICE(&n, 20) == 1) {
                seen.push_back(n);
                ++count;
            }
        return std::to_string(count);
    }
    if (cmd ==
        "tempo-set") { // tempo-set HANDLE BPM: rewrites the one map {BPM at 0}, hands it over
        static RINGBUF* map = ALLOCMIDIRING(64);
        int h, bpm;
        in >> h >> bpm;
        uint8_t entry[8] = {CONDUCTOR_TEMPO, 0, 0, 0, 0, uint8_t(bpm), uint8_t(bpm >> 8),
                            CONDUCTOR_END};
        std::memcpy(ringbuf_data(map), entry, sizeof entry);
        map->write = sizeof entry;
        return std::to_string(SETMIDITEMPOMAP(int16_t(h), map));
    }
    if (cmd == "tempo-repeat") { // tempo-repeat HANDLE N: one buffer handed over N times
        int h, n;
        in >> h >> n;
        RINGBUF* map = ALLOCMIDIRING(64);
        uint8_t entry[8] = {CONDUCTOR_TEMPO, 0, 0, 0, 0, 100, 0, CONDUCTOR_END};
        std::memcpy(ringbuf_data(map), entry, sizeof entry);
        map->write = sizeof entry;
        int taken = 0;
        for (int i = 0; i < n; ++i) taken += SETMIDITEMPOMAP(int16_t(h), map) ? 1 : 0;
        return std::to_string(taken);
    }
    if (cmd == "bpm-repeat") { // bpm-repeat N: N tempo changes, each a notice to every client
        int n;
        in >> n;
        for (int i = 0; i < n; ++i) SETMIDIBPM(int16_t(100 + i % 50));
        return "ok";
    }
    if (cmd == "stress") return stress(in);
    if (cmd == "threads") { // threads HANDLE N: two threads store N timed notes each
        int h, n;
        in >> h >> n;
        int stored[2] = {0, 0};
        auto store = [&](int t) {
            for (int i = 0; i < n; ++i) {
                uint8_t note[] = {uint8_t(0x90 + t), 0, 0, 0, 0, uint8_t(i & 0x7F), 1};
                if (STOREMIDIOUT(int16_t(h), note, 0)) ++stored[t];
            }
        };
        std::thread a(store, 0), b(store, 1);
        a.join();
        b.join();
        return std::to_string(stored[0] + stored[1]) + " " +
               std::to_string(OUTBUFFERSTATUS(int16_t(h)) + 1);
    }
    if (cmd == "lasterror") return MIDIMANAGERERROR();
    if (cmd == "gone") { // gone TIMEOUT: waits for the notice that the manager has gone
        int timeout;
        in >> timeout;
        MIDINOTICE n;
        int r;
        while ((r = GETMIDINOTICE(&n, timeout)) == 1)
            if (n.msg == MIDI_MANAGER_GONE) return "gone";
        return r < 0 ? "closed" : "timeout";
    }
    if (cmd == "pid") return std::to_string(getpid());
    if (cmd == "setup") { // setup WINDOW: registers as the setup window
        int window;
        in >> window;
        SETSETUPMIDI(uint16_t(window));
        return "ok";
    }
    if (cmd == "inbuf") { // inbuf HANDLE: bytes waiting in the input ring
        int h;
        in >> h;
        return std::to_string(INBUFFERSTATUS(int16_t(h)));
    }
    if (cmd == "read") return read_input(in);
    if (cmd == "position") { // position MS: SETMIDIMSECPOSITION
        uint32_t ms = 0;
        in >> ms;
        return std::to_string(SETMIDIMSECPOSITION(ms));
    }
    if (cmd == "expectw") { // expectw MSG WPARAM TIMEOUT: a notice with this message and wParam
        int msg, wparam, timeout;
        in >> std::hex >> msg >> std::dec >> wparam >> timeout;
        return expect(msg, timeout, wparam);
    }
    return "?";
}

} // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit") break;
        std::printf("%s\n", run(line).c_str());
    }
    return 0;
}

// pxctl: the manager from the command line. Lists ports, reads and sets settings, sends a
// message, watches the notices the manager posts and the input that arrives.
#include "midiplx/midiplx.h"
#include "watch_input.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One row of the table selector_number searches: the name is kept without its MS_ prefix, because
// that function strips the prefix before comparing.
struct Selector {
    const char* name;
    int number;
};
const Selector selectors[] = {
    {"INPORTCOUNT", MS_INPORTCOUNT},
    {"OUTPORTCOUNT", MS_OUTPORTCOUNT},
    {"MSECTIME", MS_MSECTIME},
    {"SYNCMODE", MS_SYNCMODE},
    {"SYNCPORT", MS_SYNCPORT},
    {"THRU", MS_THRU},
    {"TICKTIME", MS_TICKTIME},
    {"RUNNING", MS_RUNNING},
    {"BPM", MS_BPM},
    {"BEATSPERBAR", MS_BEATSPERBAR},
    {"METRONOME", MS_METRONOME},
    {"SENDCLOCK", MS_SENDCLOCK},
    {"METROCHANNEL", MS_METROCHANNEL},
    {"METRONOTE", MS_METRONOTE},
    {"METROVELOCITY", MS_METROVELOCITY},
    {"ACCENT", MS_ACCENT},
    {"METROPORT", MS_METROPORT},
    {"COUNTIN", MS_COUNTIN},
    {"COUNTINBEATS", MS_COUNTINBEATS},
    {"METROLENGTH", MS_METROLENGTH},
    {"FFMULTIPLIER", MS_FFMULTIPLIER},
    {"TICKSPERBEAT", MS_TICKSPERBEAT},
    {"METRODEVICE", MS_METRODEVICE},
    {"CLIENTCOUNT", MS_CLIENTCOUNT},
    {"LASTERROR", MS_LASTERROR},
    {"RESETONSTOP", MS_RESETONSTOP},
    {"VERSION", MS_VERSION},
};

// Turns a selector argument into its number, or -1 when it is neither a known name nor wholly a
// number. Names are tried first and in any letter case, so bpm, BPM and MS_bpm all give MS_BPM,
// though the prefix itself must be in capitals.
int selector_number(const char* text) {
    std::string s = text;
    if (s.rfind("MS_", 0) == 0) s = s.substr(3);
    for (const auto& sel : selectors)
        if (strcasecmp(sel.name, s.c_str()) == 0) return sel.number;
    char* end;
    // Base 0 takes decimal, 0x hex and octal with a leading 0: "0x10" gives 16, "010" gives 8.
    // Characters left over, as in "12x", give -1, which main answers with the usage text.
    long n = std::strtol(text, &end, 0);
    return *end ? -1 : int(n);
}

int usage() {
    std::fprintf(stderr,
                 "usage: pxctl ports\n"
                 "       pxctl info SELECTOR        (a number or a name such as BPM)\n"
                 "       pxctl set SELECTOR VALUE\n"
                 "       pxctl send PORT BYTE...    (bytes in hex, e.g. 90 3c 64)\n"
                 "       pxctl watch [SECONDS]\n"
                 "       pxctl watch-input [SECONDS]  (until interrupted without SECONDS)\n");
    return 2;
}

// A client of its own keeps the manager started while pxctl works.
int16_t open_client(uint16_t window) {
    // Both ring arguments are null: this client has no input or output ring, so commands that go
    // through it cannot read incoming MIDI.
    int16_t handle = OPENMIDI(0, window, 0, nullptr, nullptr);
    if (!handle) std::fprintf(stderr, "pxctl: cannot open the MIDI interface manager\n");
    return handle;
}

int list_ports() {
    for (int input = 1; input >= 0; --input) {
        int count = INFOMIDI(input ? MS_INPORTCOUNT : MS_OUTPORTCOUNT);
        for (int port = 0; port < count; ++port) {
            // Zeroed and one byte longer than the 15 characters printed, so the name ends within
            // the buffer even if the call leaves it untouched.
            char name[16] = {};
            int16_t number = GETMIDIPORTNAME(name, int16_t(port), int16_t(input));
            std::printf("%s %2d: %.15s (%d)\n", input ? "in " : "out", port, name, number);
        }
    }
    return 0;
}

// Here argv[0] is the port and the rest are bytes: "pxctl send 0 90 3c 64" arrives with argc 4 and
// sends the three bytes 0x90 0x3C 0x64 to port 0. A message that is not taken is offered again at
// once, up to 1000 times, before the command fails with 1.
int send(int argc, char** argv) {
    int port = std::atoi(argv[0]);
    std::vector<uint8_t> bytes;
    for (int i = 1; i < argc; ++i) bytes.push_back(uint8_t(std::strtoul(argv[i], nullptr, 16)));
    for (int tries = 0; tries < 1000; ++tries)
        if (SENDMIDIMESSAGE(int16_t(bytes.size()), bytes.data(), int16_t(port))) return 0;
    std::fprintf(stderr, "pxctl: the port did not take the message\n");
    return 1;
}

int watch(double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // Worked out afresh each round, so notices that arrive do not lengthen the run. Less than
        // a whole millisecond left counts as 0 and ends it. With seconds at 0 or below, the
        // deadline is ignored and the wait gets -1.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (seconds > 0 && left.count() <= 0) return 0;
        MIDINOTICE n;
        int r = GETMIDINOTICE(&n, seconds > 0 ? int(left.count()) : -1);
        if (r < 0) return 1;
        if (r == 1) {
            std::printf("0x%04X %u %lld\n", n.msg, n.wparam, (long long)n.lparam);
            // Flushed per notice so that a reader at the other end of a pipe sees it at once.
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string command = argv[1];
    // Handled before open_client because watch_input opens a client of its own, with an input
    // ring.
    if (command == "watch-input") return pxctl::watch_input(argc >= 3 ? std::atof(argv[2]) : 0);
    int16_t handle = open_client(1);
    if (!handle) return 1;
    int code = 0;
    if (command == "ports") {
        code = list_ports();
    } else if (command == "info" && argc == 3 && selector_number(argv[2]) >= 0) {
        std::printf("%d\n", INFOMIDI(int16_t(selector_number(argv[2]))));
    } else if (command == "set" && argc == 4 && selector_number(argv[2]) >= 0) {
        SETFLAGSMIDI(int16_t(selector_number(argv[2])), uint16_t(std::atoi(argv[3])));
    } else if (command == "send" && argc >= 4) {
        code = send(argc - 2, argv + 2);
    } else if (command == "watch") {
        code = watch(argc >= 3 ? std::atof(argv[2]) : 0);
    } else {
        // Reached with the client already open, also for a known command with wrong arguments, so
        // this branch too falls through to CLOSEMIDI.
        code = usage();
    }
    CLOSEMIDI(handle);
    return code;
}

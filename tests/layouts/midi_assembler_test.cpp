// The byte-to-message assembler: streams of bytes written in hex, and what leaves for the
// device. "!F0" in a stream is a byte the receiver turns down.
#include <layouts/midi_assembler.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using layouts::MidiAssembler;
using layouts::MidiByte;

std::string hex(const uint8_t* bytes, size_t n) {
    std::string out;
    // Two hex digits and the terminator take three of the four bytes.
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

// Feeds the stream and lists what a device receives: short messages ("90 3C 64"), real-time
// bytes ("rt F8"), whole exclusives ("sx F0 01 F7") and exclusives cut short ("cut F0 01").
std::vector<std::string> run(MidiAssembler& a, const std::string& stream) {
    // The assembler only classifies the bytes of an exclusive, so they are collected here and
    // listed when it ends or is cut.
    std::vector<std::string> out;
    std::vector<uint8_t> sysex;
    std::istringstream words(stream);
    std::string word;
    while (words >> word) {
        const bool refused = word[0] == '!';
        const uint8_t b = uint8_t(std::stoul(word.substr(refused ? 1 : 0), nullptr, 16));
        // A refused byte goes to refuse() instead of feed(), so it never reaches the collected
        // exclusive or the output list.
        if (refused) {
            a.refuse(b);
            continue;
        }
        const MidiByte kind = a.feed(b);
        // This has to run before the switch. In "F0 01 F0 02 F7" the second F0 both cuts the open
        // exclusive and starts a new one, and the sysex_start case would overwrite the bytes that
        // "cut F0 01" must show.
        if (a.cut_sysex()) out.push_back("cut " + hex(sysex.data(), sysex.size()));
        switch (kind) {
        case MidiByte::message:
            out.push_back(hex(a.message(), a.size()));
            break;
        case MidiByte::realtime:
            out.push_back("rt " + hex(a.message(), a.size()));
            break;
        case MidiByte::sysex_start:
            // Assigning, not appending, drops the bytes of the exclusive before, which are not
            // cleared when it ends.
            sysex.assign(1, b);
            break;
        case MidiByte::sysex_data:
            sysex.push_back(b);
            break;
        case MidiByte::sysex_end:
            sysex.push_back(b);
            out.push_back("sx " + hex(sysex.data(), sysex.size()));
            break;
        case MidiByte::pending:
        case MidiByte::dropped:
            break;
        }
    }
    return out;
}

struct StreamCase {
    const char* what;
    const char* stream;
    std::vector<std::string> sent;
};

// Refusal has two outcomes. Data and end bytes of an exclusive can be offered again, so "!02 02"
// leaves a single 02. A refused channel status is given up and also ends running status: after "90
// 3C 64 !B0" the bytes 07 64 must not leave as 90 07 64.
const StreamCase stream_cases[] = {
    {"running status", "90 3C 64 3D 64 3E 00", {"90 3C 64", "90 3D 64", "90 3E 00"}},
    {"two-byte running status", "C3 07 08 D0 10", {"C3 07", "C3 08", "D0 10"}},
    {"real time inside a message",
     "90 3C F8 64 FE 3D 64",
     {"rt F8", "90 3C 64", "rt FE", "90 3D 64"}},
    {"real time inside an exclusive", "F0 01 F8 02 F7", {"rt F8", "sx F0 01 02 F7"}},
    {"song position ends running status", "90 3C 64 F2 01 02 03 04", {"90 3C 64", "F2 01 02"}},
    {"time code ends running status", "B0 07 64 F1 05 06 07", {"B0 07 64", "F1 05"}},
    {"song select ends running status", "C0 05 F3 02 06", {"C0 05", "F3 02"}},
    {"tune request ends running status", "90 3C 64 F6 3D 64", {"90 3C 64", "F6"}},
    {"undefined statuses are dropped and end it", "90 3C 64 F4 3D 64 F5 3E 64", {"90 3C 64"}},
    {"an exclusive ends running status",
     "90 3C 64 F0 10 20 F7 30 40",
     {"90 3C 64", "sx F0 10 20 F7"}},
    {"an end without a start", "F7 3C 64 90 3C 64", {"90 3C 64"}},
    {"data with no status", "3C 64 E0 00 40", {"E0 00 40"}},
    {"an exclusive cut by a status", "F0 01 02 90 3C 64", {"cut F0 01 02", "90 3C 64"}},
    {"an exclusive cut by another start", "F0 01 F0 02 F7", {"cut F0 01", "sx F0 02 F7"}},
    {"an unfinished message gives way", "90 3C B0 07 64", {"B0 07 64"}},
    {"a refused exclusive start ends running status", "90 3C 64 !F0 10 20 F7", {"90 3C 64"}},
    {"a refused start keeps no exclusive open", "F0 01 !F0 02 F7", {}},
    {"refused data bytes come again", "F0 01 !02 02 !F7 F7", {"sx F0 01 02 F7"}},
    {"a refused channel status is given up", "90 3C 64 !B0 07 64", {"90 3C 64"}},
    {"a refused real-time byte changes nothing", "90 3C !F8 64", {"90 3C 64"}},
};

TEST(MidiAssembler, StreamsLeaveAsTheDeviceTakesThem) {
    for (const StreamCase& c : stream_cases) {
        // A new assembler for each case keeps running status or an open exclusive from leaking
        // into the next one.
        MidiAssembler a;
        EXPECT_EQ(run(a, c.stream), c.sent) << c.what << ": " << c.stream;
    }
}

TEST(MidiAssembler, PackedMessageIsLowByteFirst) {
    MidiAssembler a;
    run(a, "90 3C 64");
    // 0x90 is in bits 0 to 7, 0x3C in bits 8 to 15 and 0x64 in bits 16 to 23.
    EXPECT_EQ(a.packed(), 0x643C90u);
    EXPECT_EQ(a.feed(0xC1), MidiByte::pending);
    EXPECT_EQ(a.feed(0x05), MidiByte::message);
    // A two-byte message leaves the third byte zero, with nothing of the earlier 0x64 showing
    // through.
    EXPECT_EQ(a.packed(), 0x05C1u);
    EXPECT_EQ(a.feed(0xF8), MidiByte::realtime);
    EXPECT_EQ(a.packed(), 0xF8u);
}

TEST(MidiAssembler, ExclusiveBytesAreTheOnesOfAnExclusive) {
    struct Case {
        const char* before;
        uint8_t b;
        bool exclusive;
    };
    // The question is asked before the byte is fed. F0 counts even with no exclusive open, F7 and
    // data count only inside one, and real-time or other status bytes do not count even there.
    const Case cases[] = {
        {"", 0xF0, true},          {"", 0xF7, false},         {"", 0x10, false},
        {"F0", 0x10, true},        {"F0", 0xF7, true},        {"F0", 0xF8, false},
        {"F0", 0x90, false},       {"F0 01 F7", 0x10, false}, {"90", 0x3C, false},
        {"F0 01 90", 0xF7, false},
    };
    for (const Case& c : cases) {
        MidiAssembler a;
        // Only the state this leaves behind matters; the list it returns is dropped. An empty
        // stream feeds nothing.
        run(a, c.before);
        EXPECT_EQ(a.exclusive_byte(c.b), c.exclusive) << c.before << " then " << int(c.b);
    }
}

TEST(MidiAssembler, ResetForgetsTheStatusInForce) {
    MidiAssembler a;
    // This stops inside an open exclusive. Without the reset the next stream would close it and
    // list "sx F0 01 3C 64 F7"; after it, the data bytes have no status to belong to and the F7
    // has nothing to end.
    run(a, "90 3C 64 F0 01");
    a.reset();
    EXPECT_FALSE(a.in_sysex());
    EXPECT_EQ(run(a, "3C 64 F7"), std::vector<std::string>{});
}

} // namespace

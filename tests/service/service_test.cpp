// The manager as one service for several programs at once.
#include "midiplx/types.h"
#include "platform/midi_wire.h"
#include "program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Returns standard output alone; messages on standard error are dropped. The result is also empty
// when the command could not be started.
std::string run_output(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    char buffer[256];
    while (p && std::fgets(buffer, sizeof buffer, p)) out += buffer;
    if (p) pclose(p);
    return out;
}

std::vector<platform::CapturedByte> capture_of(const ServiceEnvironment& env) {
    std::vector<platform::CapturedByte> bytes;
    platform::Capture::read_file(env.capture_file, bytes);
    return bytes;
}

// Waits until the capture holds at least n bytes.
std::vector<platform::CapturedByte> wait_capture(const ServiceEnvironment& env, size_t n,
                                                 int timeout_ms = 5000) {
    // On a timeout the bytes captured so far are returned, which may be fewer than n, so the
    // caller has to check the size.
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    auto bytes = capture_of(env);
    while (bytes.size() < n && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bytes = capture_of(env);
    }
    return bytes;
}

TEST(Service, SixteenClientsAreCountedAcrossPrograms) {
    ServiceEnvironment env;
    Program a, b, c;
    std::vector<int> handles_a;
    for (int i = 0; i < 10; ++i) handles_a.push_back(a.number("open 4 0 0"));
    for (int i = 0; i < 6; ++i) EXPECT_GE(b.number("open 4 0 0"), 32);
    for (int h : handles_a) EXPECT_GE(h, 32);
    EXPECT_EQ(c.number("info 35"), 16);
    EXPECT_EQ(c.number("open 4 0 0"), 0) << "a seventeenth client in a third program";
    // All 16 places are taken, 10 by a and 6 by b, so the one freed here is the only one that c's
    // next open can get.
    a.command("close " + std::to_string(handles_a[3]));
    EXPECT_EQ(c.number("open 4 0 0"), handles_a[3]) << "the freed slot serves the next program";
}

TEST(Service, SettingsChangedByOneProgramReachTheOthers) {
    ServiceEnvironment env;
    Program a, b;
    ASSERT_GE(a.number("open 1 1 0"), 32);
    ASSERT_GE(b.number("open 4 7 0"), 32);
    a.command("set 14 40"); // MS_METRONOTE
    EXPECT_EQ(b.number("info 14"), 40);
    // The client's "expect" command takes the message number in hexadecimal, unlike the decimal
    // setting numbers of "set" and "info".
    std::ostringstream setting;
    setting << std::hex << PXM_SETTING;
    // The program that made the change is told of it as well, not just the other one.
    EXPECT_EQ(a.command("expect " + setting.str() + " 2000"), "14 40");
    EXPECT_EQ(b.command("expect " + setting.str() + " 2000"), "14 40");
}

TEST(Service, TempoMapIsHandedFromOneProgramToAnother) {
    ServiceEnvironment env;
    Program a, b;
    int ha = a.number("open 1 1 0"), hb = b.number("open 1 2 0");
    ASSERT_GE(ha, 32);
    ASSERT_GE(hb, 32);
    std::istringstream first(a.command("tempo " + std::to_string(ha)));
    int taken;
    long long a_map;
    first >> taken >> a_map;
    EXPECT_EQ(taken, 1);
    // The map's address is cut to 32 bits before the comparison because "info" reports a 32-bit
    // value.
    EXPECT_EQ(a.number("info 40"), int32_t(a_map)) << "the owner's own address comes back";

    a.command("answer 1");
    // send() is used because a must be pumping while b's request is under way. command() would
    // wait for the pump to end first, and nobody would then answer the release notice.
    a.send("pump 1500"); // a answers PXM_RELEASETEMPOMAP while it pumps
    std::istringstream second(b.command("tempo " + std::to_string(hb)));
    // Takes the pump's own answer off the pipe; left there, it would be read as the answer to a's
    // next command.
    a.answer();
    long long b_map;
    second >> taken >> b_map;
    EXPECT_EQ(taken, 0) << "a handover through the owner reports 0";
    EXPECT_EQ(b.number("info 40"), int32_t(b_map)) << "b owns the map now";
    std::ostringstream release;
    release << std::hex << PXM_RELEASETEMPOMAP;
    // The release notice names the program's client that wants the map, hb, and the map to be
    // given up, a_map.
    EXPECT_EQ(a.command("expect " + release.str() + " 0"),
              std::to_string(hb) + " " + std::to_string(a_map));
}

// Keys sounding after the bytes of a capture: note-ons minus their note-offs.
std::map<int, int> sounding_keys(const std::vector<platform::CapturedByte>& bytes) {
    std::map<int, int> sounding;
    uint8_t status = 0;
    std::vector<uint8_t> data;
    for (auto& b : bytes) {
        if (b.byte & 0x80) {
            // The status is kept for the data bytes that follow, since MIDI's running status lets
            // a sender leave out a repeated one: 90 3C 64 48 64 is two note-ons, for keys 3C and
            // 48.
            status = b.byte;
            data.clear();
            continue;
        }
        data.push_back(b.byte);
        if (data.size() < 2) continue;
        // A note-on with velocity 0 is a release. It fails this test and reaches the next one,
        // whose mask 0xE0 turns both 0x80 and 0x90 into 0x80. A release for a key that is not
        // sounding is ignored, so counts never go below zero.
        if ((status & 0xF0) == 0x90 && data[1] > 0)
            ++sounding[data[0]];
        else if ((status & 0xE0) == 0x80 && sounding[data[0]] > 0)
            --sounding[data[0]];
        data.clear();
    }
    // Released keys leave entries of 0 behind, and merely looking a key up creates one. They are
    // dropped so that the map can be compared or tested for being empty.
    std::erase_if(sounding, [](const auto& k) { return k.second == 0; });
    return sounding;
}

// Queues a note-on at tick 0 and its note-off far beyond the test's end.
void queue_held_note(Program& p, int handle, const char* key) {
    // Each record is seven bytes: the status, four bytes of time, the key and the velocity. The
    // store command is expected to answer with that size.
    std::string h = std::to_string(handle);
    EXPECT_EQ(p.number("store " + h + " 0 90 00 00 00 00 " + key + " 64"), 7);
    EXPECT_EQ(p.number("store " + h + " 0 80 00 00 10 00 " + key + " 00"), 7);
}

TEST(Service, ProgramKilledWhileNotesSoundLeavesNoHangingNote) {
    ServiceEnvironment env;
    Program player;
    int hp = player.number("open 1 2 4096");
    ASSERT_GE(hp, 32);
    queue_held_note(player, hp, "48");
    {
        Program victim;
        int hv = victim.number("open 1 1 4096");
        ASSERT_GE(hv, 32);
        queue_held_note(victim, hv, "3c");
        EXPECT_EQ(victim.number("start"), 1);
        // Two note-ons of three bytes each make 6. The kill must come after both have gone out, or
        // there would be no sounding note to clean up.
        ASSERT_GE(wait_capture(env, 6).size(), 6u) << "both programs' notes sound";
        victim.kill(SIGKILL);
    }
    std::map<int, int> left;
    // The release comes some time after the kill, so the capture is read again every 20 ms, for
    // about 2 s at most.
    for (int i = 0; i < 100; ++i) {
        left = sounding_keys(capture_of(env));
        if (!left.count(0x3c)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(left, (std::map<int, int>{{0x48, 1}}))
        << "the killed program's note ended, the other program's plays on";
    EXPECT_EQ(player.number("info 7"), 1) << "the clock runs on for the other program";
    // The player has to end here and not in its destructor, because its open client would keep the
    // service alive through the wait below.
    player.finish();
    ASSERT_TRUE(env.wait_service_gone(5000));
    EXPECT_TRUE(sounding_keys(capture_of(env)).empty()) << "and its notes end with it";
}

TEST(Service, EndsAfterTheLastClientClosesAndRestartsOnTheNextOpen) {
    ServiceEnvironment env;
    {
        Program a, b;
        int ha = a.number("open 4 0 0"), hb = b.number("open 4 0 0");
        ASSERT_GE(ha, 32);
        ASSERT_GE(hb, 32);
        EXPECT_TRUE(env.service_running());
        a.command("close " + std::to_string(ha));
        // Leaves time for a service that wrongly ends with the first close to go, so that the next
        // check would notice it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(env.service_running()) << "b still has a client";
        b.command("close " + std::to_string(hb));
        EXPECT_TRUE(env.wait_service_gone(5000));
        EXPECT_GE(b.number("open 4 0 0"), 32) << "the next OPENMIDI starts a new service";
        EXPECT_TRUE(env.service_running());
    }
    EXPECT_TRUE(env.wait_service_gone(5000)) << "a program that exits closes its clients";
}

TEST(Service, TwoProgramsStartingAtOnceGetOneService) {
    ServiceEnvironment env;
    Program a, b;
    // Both commands are sent before either answer is read, so that the two programs look for a
    // manager at about the same time. With command(), the first open would be finished before the
    // second began.
    a.send("open 4 0 0");
    b.send("open 4 0 0");
    int ha = std::stoi(a.answer()), hb = std::stoi(b.answer());
    EXPECT_GE(ha, 32);
    EXPECT_GE(hb, 32);
    // Two separate managers could each hand out the same first handle, so different handles point
    // to a shared one; the client count of 2 below confirms it.
    EXPECT_NE(ha, hb) << "both clients live in the same manager";
    EXPECT_EQ(a.number("info 35"), 2);
}

TEST(Service, HungProgramCannotStopTheClockForEverybody) {
    ServiceEnvironment env;
    Program hung, player;
    // hung has a window that never answers: it waits on its standard input, not on notices.
    ASSERT_GE(hung.number("open 1 1 0"), 32);
    int h = player.number("open 1 2 4096");
    ASSERT_GE(h, 32);
    // The answer to "start" is read without a time limit, so a manager that waited forever for the
    // hung program would block the test here.
    EXPECT_EQ(player.number("start"), 1) << "the start goes on after the send times out";
    EXPECT_EQ(player.number("info 7"), 1);
}

TEST(Service, DeadServiceGivesFailingCallsAndTheNextOpenStartsAnother) {
    ServiceEnvironment env;
    Program a;
    ASSERT_GE(a.number("open 4 0 0"), 32);
    // Noted before the kill, for the check at the end that the next open is served by a different
    // process.
    pid_t service = env.service_pid();
    ASSERT_GT(service, 0);
    kill(service, SIGKILL);
    // The kernel drops the lock when the killed process is gone, so this wait works even though
    // the service had no chance to clean up.
    ASSERT_TRUE(env.wait_service_gone(5000));
    EXPECT_EQ(a.command("info 99"), "0") << "a call fails, the program lives";
    EXPECT_GE(a.number("open 4 0 0"), 32);
    EXPECT_NE(env.service_pid(), service);
}

TEST(Service, NewInstallationServesTheBuiltInSynthesizerThroughPxmpc) {
    ServiceEnvironment env;
    // The environment's constructor wrote this file. Without it the manager starts as on a new
    // installation and has to write its own settings, which are read back below.
    std::filesystem::remove(env.home + "/MPlxDemo.INI");
    // No sound card here: the synthesizer renders into a file instead of the audio output.
    std::ofstream(env.home + "/SYSTEM.INI")
        << "[Virella.MMSystem]\nSynthWave=" << env.home << "/synth.wav\n";
    Program a;
    ASSERT_GE(a.number("open 4 0 0"), 32);
    std::ifstream settings(env.home + "/MPlxDemo.INI");
    std::string text((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("pxmpc.so=999, 0, 0"), std::string::npos)
        << "the installer's line, which lets the preferences choose devices: " << text;
    EXPECT_GE(a.number("info 1"), 1) << "the synthesizer is an output port";
}

// The loudest sample of a 16-bit PCM WAV file's data (0 when it cannot be read).
int loudest_sample(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int loudest = 0;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
        int16_t v = int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        // The sample is widened to int before abs(), because -32768 has no positive counterpart in
        // 16 bits; it counts as 32768.
        loudest = std::max(loudest, std::abs(int(v)));
    }
    return loudest;
}

TEST(Service, EmulatedInterfaceCanEndInTheBuiltInSynthesizer) {
    ServiceEnvironment env;
    std::string wave = env.home + "/mpu.wav";
    // Replaces the constructor's machine, whose output ends in the capture file, with one whose
    // output goes to the synthesizer.
    std::ofstream(env.home + "/machine.ini")
        << "[Interface0]\nModel=MPU401\nBase=330\nIRQ=9\nOutput=device:Virella GM Synthesizer\n";
    std::ofstream(env.home + "/SYSTEM.INI") << "[Virella.MMSystem]\nSynthWave=" << wave << "\n";
    {
        Program a;
        ASSERT_GE(a.number("open 4 0 0"), 32);
        EXPECT_EQ(a.number("sendmsg 0 90 3c 7f"), 1);
        // Holds the note for a while so that there is sound to render before the note-off.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(a.number("sendmsg 0 80 3c 00"), 1);
    }
    // The program's scope has closed, so its client is gone and the service can end; the WAV file
    // is read only after that.
    ASSERT_TRUE(env.wait_service_gone(5000));
    EXPECT_GT(loudest_sample(wave), 1000) << "the note sounded through pxmpu.so and the model";
}

TEST(Service, PxctlListsThePortsAndSetsSettings) {
    ServiceEnvironment env;
    std::string bin = VIRELLA_TEST_BIN_DIR;
    std::string out = run_output(bin + "/pxctl ports");
    EXPECT_NE(out.find("in   0: MPU-401/MQX"), std::string::npos) << out;
    EXPECT_NE(out.find("out  0: MPU-401/MQX"), std::string::npos) << out;
    Program keeper; // keeps one manager alive between the pxctl runs
    ASSERT_GE(keeper.number("open 4 0 0"), 32);
    EXPECT_EQ(run_output(bin + "/pxctl set BPM 90"), "");
    // A separate run reads the value back, which shows that the manager and not the first pxctl
    // process kept it. The keeper then sees the same 90.
    EXPECT_EQ(run_output(bin + "/pxctl info MS_BPM"), "90\n");
    EXPECT_EQ(keeper.number("info 8"), 90);
}

} // namespace

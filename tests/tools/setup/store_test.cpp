// Saving the current settings: what the setup program set is written into the settings file
// and is in force again after the service has been shut down and started anew.
#include "midiplx/midiplx.h"
#include "program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Both tests append lines to the environment's settings file before the first OPENMIDI, then ask
// the started service what it made of them. The first also changes settings through the API,
// stores them, and compares a second service's answers with what was set; read_file lets it look
// at the stored text in between.
std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(StoreSetupFile, SettingsSurviveTheServiceStartingAgain) {
    ServiceEnvironment env;
    // Append mode keeps the port lines already there, and the temporary stream is closed at the
    // end of the statement, so the text is on disk before the service starts.
    std::ofstream(env.home + "/MPlxDemo.INI", std::ios::app) << "[MIDIPlx.Settings]\nFASTTICKS=4\n";
    int16_t h = OPENMIDI(0, 0, 0, nullptr, nullptr);
    ASSERT_GE(h, 32);
    SETFLAGSMIDI(MS_METROCHANNEL, 3);
    SETFLAGSMIDI(MS_METRONOTE, 42);
    SETFLAGSMIDI(MS_METRONOME, 1);
    SETFLAGSMIDI(MS_OFFSETFRAMES, 12);
    SETFLAGSMIDI(MS_COUNTINBEATS, 2);
    SETMIDIINFILTERS(0, 0x0007);
    SETMIDIINCHANNEL(0, 5);
    SETKEYMAP(0, 9, 2);
    SETPROGMAP(0, 3, 7);
    EXPECT_EQ(STORESETUPFILE(), 1);
    CLOSEMIDI(h);
    // If the old service were still alive, the next OPENMIDI could be answered from its memory and
    // prove nothing about the file.
    ASSERT_TRUE(env.wait_service_gone(5000));

    const std::string ini = read_file(env.home + "/MPlxDemo.INI");
    EXPECT_NE(ini.find("MetroChannel=3"), std::string::npos) << ini;
    EXPECT_NE(ini.find("FASTTICKS=4"), std::string::npos) << "the preferences stay: " << ini;
    EXPECT_NE(ini.find("pxmpu.so=2, 330, 0"), std::string::npos) << "the ports stay: " << ini;

    h = OPENMIDI(0, 0, 0, nullptr, nullptr);
    ASSERT_GE(h, 32);
    EXPECT_EQ(INFOMIDI(MS_METROCHANNEL), 3);
    EXPECT_EQ(INFOMIDI(MS_METRONOTE), 42);
    EXPECT_EQ(INFOMIDI(MS_METRONOME), 1);
    EXPECT_EQ(INFOMIDI(MS_OFFSETFRAMES), 12);
    EXPECT_EQ(INFOMIDI(MS_COUNTINBEATS), 2);
    EXPECT_EQ(GETMIDIINFILTERS(0), 0x0007);
    EXPECT_EQ(GETMIDIINCHANNEL(0), 5);
    EXPECT_EQ(GETKEYMAP(0, 9), 2);
    // Channel 8 was never assigned, so 255 shows that storing channel 9 did not spill into its
    // neighbour.
    EXPECT_EQ(GETKEYMAP(0, 8), 255);
    EXPECT_EQ(GETPROGMAP(0, 3), 7);
    EXPECT_EQ(INFOMIDI(MS_FFMULTIPLIER), 4);
    CLOSEMIDI(h);
}

TEST(StoreSetupFile, ValuesOutOfRangeInTheFileKeepTheStartUpOnes) {
    ServiceEnvironment env;
    std::ofstream(env.home + "/MPlxDemo.INI", std::ios::app)
        << "[MIDIPlx.Settings]\nMetroChannel=16\nMetroNote=300\nMetroDevice=7\n"
           "Input0=zz\nKeyMaps0=0102\n";
    int16_t h = OPENMIDI(0, 0, 0, nullptr, nullptr);
    ASSERT_GE(h, 32);
    // Each bad line is dropped by itself: channel 16 is one past the last of 0 to 15, and 9
    // remains.
    EXPECT_EQ(INFOMIDI(MS_METROCHANNEL), 9);
    EXPECT_EQ(INFOMIDI(MS_METRONOTE), 37);
    EXPECT_EQ(INFOMIDI(MS_METRODEVICE), 1);
    EXPECT_EQ(GETMIDIINFILTERS(0), 0x00FF);
    EXPECT_EQ(GETKEYMAP(0, 0), 255);
    CLOSEMIDI(h);
}

} // namespace

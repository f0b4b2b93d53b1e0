// The keys as the manager and the multimedia driver read them, the edit texts the window
// accepts, the wrap of the spin buttons, and the command line refusing what the window refuses.
#include "command_line.h"
#include "prefs_home.h"
#include "prefs_settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pxprefs::test {
namespace {

using Settings = PrefsHome;

// The initialiser is positional, in the order ticks, fast, multimedia: 7 goes to Timing, 3 to
// FASTTICKS and true to Multimedia as 1. Timing and Multimedia share a section, while FASTTICKS
// lives in another.
TEST_F(Settings, StoreWritesTheThreeKeysInTheirSectionsAsDecimals) {
    write_ini("[MIDIPlx.Ports]\npxmpc.so=1, 0, 0\n");
    ASSERT_TRUE(store_preferences({7, 3, true}));
    EXPECT_EQ(value("MIDIPlx.Timer", "Timing"), "7");
    EXPECT_EQ(value("MIDIPlx.Settings", "FASTTICKS"), "3");
    EXPECT_EQ(value("MIDIPlx.Timer", "Multimedia"), "1");
    EXPECT_EQ(value("MIDIPlx.Ports", "pxmpc.so"), "1, 0, 0"); // other sections kept
    ASSERT_TRUE(store_preferences({20, 10, false}));
    EXPECT_EQ(value("MIDIPlx.Timer", "Multimedia"), "0");
    // The comparison is strict about order and count, so the second store must leave each name
    // once, with Timing first.
    EXPECT_EQ(keys("MIDIPlx.Timer"), (std::vector<std::string>{"Timing", "Multimedia"}));
}

// One settings file as text, and the three values that reading it must give.
struct ReadCase {
    const char* ini;
    int ticks, fast;
    bool multimedia;
};

class ReadKeys : public PrefsHome, public ::testing::WithParamInterface<ReadCase> {};

// The values allowed are 1 to 20 for ticks and 2 to 10 for fast. A value outside is replaced by
// the default, 6 or 2, and is not moved to the nearest limit.
TEST_P(ReadKeys, ValuesOutsideTheirRangesReadAsTheDefaults) {
    write_ini(GetParam().ini);
    const Preferences p = read_preferences();
    EXPECT_EQ(p.ticks, GetParam().ticks);
    EXPECT_EQ(p.fast, GetParam().fast);
    EXPECT_EQ(p.multimedia, GetParam().multimedia);
}

// The limits are crossed, low with high, so that a mix-up of the two ranges shows: Timing=1 goes
// with FASTTICKS=10, and 20 with 2. Timing=25 must read as 6 and not 20, and FASTTICKS=11 as 2 and
// not 10. FASTTICKS=1 cannot tell the two rules apart, since the default is also the lower limit.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadKeys,
    ::testing::Values(
        ReadCase{"", 6, 2, false},
        ReadCase{"[MIDIPlx.Timer]\nTiming=1\nMultimedia=1\n[MIDIPlx.Settings]\n"
                 "FASTTICKS=10\n",
                 1, 10, true},
        ReadCase{"[MIDIPlx.Timer]\nTiming=20\n[MIDIPlx.Settings]\nFASTTICKS=2\n", 20, 2, false},
        ReadCase{"[MIDIPlx.Timer]\nTiming=25\n[MIDIPlx.Settings]\nFASTTICKS=11\n", 6, 2, false},
        ReadCase{"[MIDIPlx.Timer]\nTiming=0\n[MIDIPlx.Settings]\nFASTTICKS=1\n", 6, 2, false}));

TEST(EditText, OnlyAnUnsignedNumberInsideTheRangeIsTaken) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // Blanks around a number are accepted, but a sign is not, even when the value would fit, as in
    // "+5". Trailing letters spoil the whole text, and a number too long for an int gives no value
    // instead of a wrapped one.
    const Case cases[] = {{"1", 1},
                          {"20", 20},
                          {" 7 ", 7},
                          {"25", std::nullopt},
                          {"0", std::nullopt},
                          {"", std::nullopt},
                          {"-3", std::nullopt},
                          {"7x", std::nullopt},
                          {"+5", std::nullopt},
                          {"99999999999999999999", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(parse_in_range(c.text, 1, 20), c.value) << c.text;
}

// The arguments are the current value, whether to step up, and the two ends of the range. Stepping
// up from 10 in the range 2 to 10 gives 2, so the wrap goes to the lower end passed in, not to a
// fixed 1.
TEST(SpinStep, WrapsAtBothEndsOfEachRange) {
    EXPECT_EQ(step_wrapped(20, true, 1, 20), 1);
    EXPECT_EQ(step_wrapped(1, false, 1, 20), 20);
    EXPECT_EQ(step_wrapped(7, true, 1, 20), 8);
    EXPECT_EQ(step_wrapped(7, false, 1, 20), 6);
    EXPECT_EQ(step_wrapped(10, true, 2, 10), 2);
    EXPECT_EQ(step_wrapped(2, false, 2, 10), 10);
}

// The two pxmpc.so cases differ only in their first number, and that alone turns the offer on. A
// non-zero line for pxmpu.so does not count.
TEST_F(Settings, TheDeviceDialogIsOfferedOnlyWithANonZeroDriverLine) {
    const std::pair<const char*, bool> cases[] = {{"", false},
                                                  {"[MIDIPlx.Ports]\npxmpu.so=2, 330, 0\n", false},
                                                  {"[MIDIPlx.Ports]\npxmpc.so=0, 0, 0\n", false},
                                                  {"[MIDIPlx.Ports]\npxmpc.so=1, 0, 0\n", true}};
    for (const auto& [ini, offered] : cases) {
        write_ini(ini);
        EXPECT_EQ(multimedia_driver_configured(), offered) << ini;
    }
}

// Both old sections hold keys that a plain update would leave behind. With three inputs stored,
// MMDExclude11 must be gone, and MMDExclude2 must stand last, not in its old place.
TEST_F(Settings, StoringDevicesRewritesBothSectionsWhole) {
    write_ini("[MIDIPlx.MMInputs]\nMMDExclude11=0\nMMDExclude2=0\n[MIDIPlx.MMOutputs]\n"
              "MMDExclude5=0\n");
    ASSERT_TRUE(store_devices({true, false, true}, {false}));
    EXPECT_EQ(keys("MIDIPlx.MMInputs"),
              (std::vector<std::string>{"MMDExclude0", "MMDExclude1", "MMDExclude2"}));
    // The flags say that a device is used, so the key's value runs against its name: 0 means
    // excluded and 1 means used.
    EXPECT_EQ(value("MIDIPlx.MMInputs", "MMDExclude1"), "0");
    EXPECT_EQ(value("MIDIPlx.MMInputs", "MMDExclude2"), "1");
    EXPECT_EQ(keys("MIDIPlx.MMOutputs"), (std::vector<std::string>{"MMDExclude0"}));
    EXPECT_EQ(value("MIDIPlx.MMOutputs", "MMDExclude0"), "0");
}

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the command line inside the test process, with string streams in place of the terminal, so
// status, output and errors can be compared separately.
Outcome run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = run_settings(args, out, err);
    return {status, out.str(), err.str()};
}

// The stored 4 and 3 differ from the defaults 6 and 2, so a refusal that reset a key would be
// noticed as well as one that stored the bad value.
TEST_F(Settings, CommandLineRefusesWhatTheWindowRefusesAndLeavesTheKey) {
    write_ini("[MIDIPlx.Timer]\nTiming=4\n[MIDIPlx.Settings]\nFASTTICKS=3\n");
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--set-tick", "25"}, "Tick Values must be between 1 and 20.\n"},
        {{"--set-tick", "0"}, "Tick Values must be between 1 and 20.\n"},
        {{"--set-tick", "fast"}, "Tick Values must be between 1 and 20.\n"},
        {{"--set-fastticks", "11"}, "Fast Forward Multiplier must be between 2 and 10.\n"},
        {{"--set-fastticks", "1"}, "Fast Forward Multiplier must be between 2 and 10.\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args[1];
        EXPECT_EQ(r.err, c.message);
    }
    EXPECT_EQ(value("MIDIPlx.Timer", "Timing"), "4");
    EXPECT_EQ(value("MIDIPlx.Settings", "FASTTICKS"), "3");
}

// Options are carried out in the order given, and each one that sets a key prints the line it
// stored.
TEST_F(Settings, CommandLineSetsEachKeyAndListsThem) {
    Outcome r = run({"--set-tick", "2", "--set-fastticks", "10", "--multimedia", "on"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[MIDIPlx.Timer] Timing=2\n[MIDIPlx.Settings] FASTTICKS=10\n"
                     "[MIDIPlx.Timer] Multimedia=1\n");
    EXPECT_EQ(value("MIDIPlx.Timer", "Timing"), "2");
    EXPECT_EQ(value("MIDIPlx.Settings", "FASTTICKS"), "10");
    EXPECT_EQ(value("MIDIPlx.Timer", "Multimedia"), "1");
    // The first output line answers the option that sets the key, and the other four come from
    // --list, which is why Multimedia=0 appears twice. Timing and FASTTICKS still hold the values
    // from the previous run.
    r = run({"--multimedia", "off", "--list"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "[MIDIPlx.Timer] Multimedia=0\n[MIDIPlx.Timer] Timing=2\n"
                     "[MIDIPlx.Settings] FASTTICKS=10\n[MIDIPlx.Timer] Multimedia=0\n"
                     "[MIDIPlx.Ports] pxmpc.so: not set up\n");
    // Status 1 is for a value that is refused, 2 for a command line that cannot be understood: an
    // option lacking its value or an unknown one.
    EXPECT_EQ(run({"--multimedia", "maybe"}).status, 1);
    EXPECT_EQ(run({"--set-tick"}).status, 2);
    EXPECT_EQ(run({"--bogus"}).status, 2);
}

TEST_F(Settings, CommandLineListsTheDriversDevicesWithTheirKeys) {
    // Eleven inputs give one more than the dialog can show: numbering starts at 0, so input 10 is
    // the first beyond it.
    add_inputs(11);
    add_outputs(1);
    // Only input 1 has a key. The other devices have none and must be listed as used.
    write_ini("[MIDIPlx.MMInputs]\nMMDExclude1=0\n");
    const Outcome r = run({"--devices"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("input 0: In 0 (used)\ninput 1: In 1 (excluded)\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("input 10: In 10 (beyond the dialog's ten, used)\n"), std::string::npos);
    EXPECT_NE(r.out.find("output 0: Out 0 (used)\n"), std::string::npos);
}

TEST_F(Settings, AnUnwritableFileIsReportedNotPassedOver) {
    // A settings directory below a plain file cannot be made, not even by the superuser.
    std::ofstream(dir_ + "/blocker") << "x";
    // The variable leads both writes below to the impossible directory. It is set back before the
    // checks, so the rest of the test has its own directory again.
    setenv("VIRELLA_HOME", (dir_ + "/blocker/home").c_str(), 1);
    const Outcome r = run({"--set-tick", "5"});
    const bool stored = store_preferences({5, 2, false});
    setenv("VIRELLA_HOME", dir_.c_str(), 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Unable to write"), std::string::npos) << r.err;
    // The line that confirms a stored key may appear only after the write has succeeded.
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(stored);
}

} // namespace
} // namespace pxprefs::test

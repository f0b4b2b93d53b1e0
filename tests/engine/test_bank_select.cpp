// Bank-select methods: the macro language, the fallback to controllers 0 and 32, and the bytes
// reaching the interface.
#include "support.h"

namespace virella::test {
namespace {

// One macro with its input and the bytes it must give. The channel counts from 1, so 3 puts 2 in
// the status byte.
struct MacroCase {
    const char* macro;
    uint8_t channel;
    uint16_t bank; // bank value 0..16383
    std::string expected;
};

// HH is bank / 128 and LL is bank % 128: bank 130 gives 1 and 2, so LL before 100 makes 102, or 66
// hex. CH, HH and LL wait for a number to be added to. The last argument, 5, follows each status
// byte in the result, and 999 and -1 leave no byte.
TEST(BankMacro, BytesFollowTheMacro) {
    const MacroCase cases[] = {
        {"HEX, CH, C0, HH, 0", 3, 130, "C2 05 01"},
        {"HEX CH B0 0 HH 0 CH B0 20 LL 0", 1, 300, "B0 05 00 02 B0 05 20 2C"},
        {"hex ch b0 0 hh 0", 16, 16383, "BF 05 00 7F"},
        {"HEX B0 0 HH 7F", 1, 200, "B0 05 00 7F"}, // 0x7F + 1 is more than 127
        {"DEC 176 32 LL 100", 1, 130, "B0 05 20 66"},
        {"B0 200 HH", 1, 130, "00 C8 05"}, // decimal mode: B0 reads as 0
        {"HEX F0 41 10 42 F7 DEC 999 -1", 1, 0, "F0 05 41 10 42 F7 05"},
        {"", 1, 5, ""},
        {"CH HH 0", 4, 256, "03"}, // CH is taken by the data byte, HH stays pending
    };
    for (const MacroCase& c : cases)
        EXPECT_EQ(hex(bank_macro_bytes(c.macro, c.channel, c.bank, 5)), c.expected) << c.macro;
}

// Here the bank counts from 1 and 0 means none: 301 is sent as 300 = 2 * 128 + 44, giving 02 and
// 2C. Channel 2 likewise gives B1.
TEST(BankSelect, WithoutAMethodListControllersZeroAndThirtyTwo) {
    const BankMethodList none;
    EXPECT_EQ(hex(bank_select_bytes(none, 0, 2, 301, 1)), "B1 01 00 02 B1 01 20 2C");
    EXPECT_EQ(hex(bank_select_bytes(none, 0, 0, 301, 1)), "") << "no channel";
    EXPECT_EQ(hex(bank_select_bytes(none, 0, 2, 0, 1)), "") << "no bank";
    const BankMethodList one = {{"Roland", "HEX CH C0 LL 0"}};
    EXPECT_EQ(hex(bank_select_bytes(one, 0, 2, 131, 1)), "C1 01 02");
    EXPECT_EQ(hex(bank_select_bytes(one, 7, 2, 131, 1)), "B1 01 00 01 B1 01 20 02")
        << "an index past the list falls back";
}

TEST_F(EngineTest, BankSelectReachesTheInterfaceBeforeThePatch) {
    const BankMethodList methods = {{"A", "HEX CH B0 0 HH 0 CH B0 20 LL 0"},
                                    {"B", "HEX CH C0 LL 0"}};
    // Method 1 picks the second macro: bank 131 is sent as 130, whose LL is 2, so channel 10 gives
    // C9 02. Patch 1 follows as C9 00.
    engine_->set_bank_methods(&methods);
    set_track(0, track_of({ev(0x90, 0, 60, 1)}, 480));
    TrkInfo& t = song_.trkinfo[0];
    t.channel = 10, t.bank = 131, t.bank_method = 1, t.patch = 1;
    song_.songinfo.send_programs = 1;
    // With these settings off, the bank and the patch are all that precedes the start.
    song_.songinfo.zero_controllers = song_.songinfo.send_volume = song_.songinfo.send_pan = 0;
    open();
    ASSERT_TRUE(play(0));
    EXPECT_EQ(before_start(), (std::vector<std::string>{"C9 02", "C9 00"}));
}

} // namespace
} // namespace virella::test

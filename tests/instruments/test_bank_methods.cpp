/*
 * Checks how a bank number becomes the MIDI bytes that select it on a synthesizer.
 * parse_bank_methods reads pairs of lines, a name and a macro, into a list; bank_select_records
 * then picks a method by its index and fills in channel, bank and port. Banks are stored one
 * higher than they are, so that 0 can mean unset. In the resulting records the port follows each
 * status byte, while data bytes stand alone.
 */
#include "instruments/bank_methods.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace virella {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(BankSelect, WithoutAMethodListControlChangesZeroAndThirtyTwoGoOut) {
    const BankMethods none;
    // Bank 300 (stored 301) on channel 2, port 0: B1 00 02, B1 20 2C, each status then port.
    const BankBytes b = bank_select_records(none, 0, 2, 301, 0);
    EXPECT_TRUE(b.refusal.empty());
    // 300 is 2 * 128 + 44, so the high seven bits are 02 and the low seven 2C. The 0 after each B1
    // is the port.
    EXPECT_EQ(b.records, (Bytes{0xB1, 0, 0x00, 0x02, 0xB1, 0, 0x20, 0x2C}));
    // The method index means nothing without a list.
    EXPECT_EQ(bank_select_records(none, 7, 2, 301, 0).records, b.records);
}

TEST(BankSelect, NothingForAnUnsetChannelOrBank) {
    const BankMethods none;
    // Channels count from 1 and banks are stored plus one, so 0 means unset in both.
    EXPECT_TRUE(bank_select_records(none, 0, 0, 301, 0).records.empty());
    EXPECT_TRUE(bank_select_records(none, 0, 2, 0, 0).records.empty());
}

struct MacroCase {
    const char* macro;
    uint8_t channel;
    // The bank plus one: 131 stands for bank 130.
    uint16_t stored_bank;
    Bytes records;
};

TEST(BankSelect, EachMethodSendsItsMacroBytes) {
    // CH, HH and LL each add their value to the number after them: "CH C0" on channel 3 is C0 + 2
    // = C2. In the second case the stored 515 is bank 514 = 4 * 128 + 2, hence 04 and 02. In the
    // third, 60 + 100 = 160 is held at 127, as a larger byte would be taken for a status.
    const MacroCase cases[] = {
        // Bank 130 on channel 3: status C2 then data byte 1 (the high seven bits).
        {"HEX CH C0 HH 0", 3, 131, {0xC2, 5, 0x01}},
        {"HEX,CH,B0,0,HH,0,CH,B0,20,LL,0",
         10,
         131 + 128 * 3,
         {0xB9, 5, 0x00, 0x04, 0xB9, 5, 0x20, 0x02}},
        // A data byte that adds up past 127 is sent as 127.
        {"DEC CH 176 32 LL 100", 1, 1 + 60, {0xB0, 5, 32, 127}},
        {"hex ch b0 0 dec 10", 16, 1, {0xBF, 5, 0, 10}},
    };
    for (const MacroCase& c : cases) {
        const BankMethods m = parse_bank_methods(std::string("Synth\n") + c.macro + "\n", nullptr);
        ASSERT_EQ(m.list.size(), 1u) << c.macro;
        const BankBytes b = bank_select_records(m, 0, c.channel, c.stored_bank, 5);
        EXPECT_TRUE(b.refusal.empty()) << c.macro << ": " << b.refusal;
        EXPECT_EQ(b.records, c.records) << c.macro;
    }
}

TEST(BankSelect, AMethodIndexOutsideTheListIsRefusedNotSentAsControlChanges) {
    const BankMethods m =
        parse_bank_methods("A\nHEX CH B0 0 HH 0\nB\nHEX CH B0 20 LL 0\n", nullptr);
    // Two methods have the indexes 0 and 1, so 2 is the first one outside.
    const BankBytes b = bank_select_records(m, 2, 1, 5, 0);
    EXPECT_TRUE(b.records.empty());
    EXPECT_NE(b.refusal.find("not in the list"), std::string::npos) << b.refusal;
    EXPECT_FALSE(bank_select_records(m, 1, 1, 5, 0).records.empty());
}

TEST(BankMacro, UnknownWordsAndNumbersPastAByteAreRefused) {
    struct Case {
        const char* macro;
        // The first word that cannot be used, as written in the macro. Numbers are decimal until
        // HEX, so B0 is a fault in "176 B0" but not after HEX, where 100 is 256 and too large.
        const char* fault; // nullptr: sound
    } cases[] = {
        {"HEX CH B0 0 HH 0", nullptr},
        {"DEC 176 0 255", nullptr},
        {"CH 176 LOUD 0", "LOUD"},
        {"DEC 176 256", "256"},
        {"HEX B0 100", "100"},
        {"HEX B0 1FF", "1FF"},
        {"176 B0", "B0"},
        {"HEX CH B0 0 HH 0X", "0X"},
        {"DEC -1", "-1"},
        {"HEX FF", nullptr},
        {"12AB", "12AB"},
        {"  ,, 0 ,", nullptr},
    };
    for (const Case& c : cases) {
        const auto fault = macro_fault(c.macro);
        // value_or lets a fault that was wrongly missed appear as "(sound)" in the failure, where
        // reading the empty optional would be undefined.
        if (c.fault)
            EXPECT_EQ(fault.value_or("(sound)"), c.fault) << c.macro;
        else
            EXPECT_FALSE(fault) << c.macro << ": " << *fault;
    }
}

TEST(BankMethodsFile, ARefusedMethodKeepsItsPlaceAndSendsNothing) {
    std::vector<std::string> messages;
    const BankMethods m = parse_bank_methods(
        "Good\nHEX CH B0 0 HH 0\nBad\nHEX CH B0 LOUD 0\nAlso\nCH 192 0\n", &messages);
    // The refused method stays in the list, so "Also" keeps index 2 and a stored index still means
    // the same method.
    ASSERT_EQ(m.list.size(), 3u);
    EXPECT_EQ(m.names(), (std::vector<std::string>{"Good", "Bad", "Also"}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Bad"), std::string::npos);
    EXPECT_NE(messages[0].find("LOUD"), std::string::npos);
    const BankBytes bad = bank_select_records(m, 1, 1, 5, 0);
    EXPECT_TRUE(bad.records.empty());
    EXPECT_EQ(bad.refusal, messages[0]);
    // The engine's own list sends nothing for the refused method either.
    EXPECT_TRUE(m.list[1].macro.empty());
    EXPECT_EQ(bank_select_records(m, 2, 1, 5, 0).records, (Bytes{0xC0, 0, 0}));
}

TEST(BankMethodsFile, TwentyTwoPairsKeepTwentyAndLinesAreCut) {
    std::string text;
    for (int i = 0; i < 22; ++i)
        text += "Method number " + std::to_string(i) + " with a long name\r\nCH 176 " +
                std::to_string(i) + "\r\n";
    const BankMethods m = parse_bank_methods(text, nullptr);
    ASSERT_EQ(m.list.size(), 20u);
    // The name is cut to 20 characters, which ends just after "with". Pairs 20 and 21 are dropped,
    // so the last macro kept is number 19, without its carriage return.
    EXPECT_EQ(m.list[0].name, "Method number 0 with");
    EXPECT_EQ(m.list[19].macro, "CH 176 19");
}

TEST(BankMethodsFile, ReadingStopsAtAnEmptyNameOrMacroLine) {
    // The empty line stands where the second name would be, so B is not reached. Next, A has an
    // empty macro and does not count itself; last, B has no macro line and is left out.
    EXPECT_EQ(parse_bank_methods("A\nCH 176 0\n\nB\nCH 176 1\n", nullptr).list.size(), 1u);
    EXPECT_EQ(parse_bank_methods("A\n\nB\nCH 176 1\n", nullptr).list.size(), 0u);
    EXPECT_EQ(parse_bank_methods("A\nCH 176 0\nB", nullptr).list.size(), 1u);
}

TEST(BankMethodsFile, AMissingFileLeavesTheListEmptyAndTheSampleReads) {
    EXPECT_FALSE(read_bank_methods("/nonexistent/banksel.mac", nullptr).loaded());
    std::vector<std::string> messages;
    const BankMethods sample =
        read_bank_methods(VIRELLA_TEST_SOURCE_DIR "/data/instruments/banksel.mac", &messages);
    EXPECT_TRUE(sample.loaded());
    // googletest evaluates the streamed part only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

} // namespace
} // namespace virella

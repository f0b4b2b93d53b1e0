// The numbers of a driver's line: read, written and checked.
#include "core/port_values.h"

#include <gtest/gtest.h>

namespace {

using pxports::PortValues;

// One line of a driver table or of the settings, with the numbers and the name it must yield.
struct ParseCase {
    const char* text;
    PortValues values;
    const char* name;
};

class ParseValue : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseValue, GivesTheNumbersAndTheName) {
    // A marker that must be overwritten: for a line without a name the result has to be an empty
    // string, not whatever was there before.
    std::string name = "unset";
    EXPECT_EQ(pxports::parse_port_values(GetParam().text, &name), GetParam().values);
    EXPECT_EQ(name, GetParam().name);
}

// Shows the reader's leniency. Blanks separate as well as commas, missing numbers become 0, a
// blank after the third comma stays in the name, later commas belong to the name, and a name of 42
// characters is cut to 39.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseValue,
    ::testing::Values(ParseCase{"2, 330, 0,MPU-401", {2, 0x330, 0}, "MPU-401"},
                      ParseCase{"2, 330, 0, MPU-401", {2, 0x330, 0}, " MPU-401"},
                      ParseCase{"9, 3f8, -3,Key, 4 ports", {9, 0x3F8, -3}, "Key, 4 ports"},
                      ParseCase{"999 0 12 MIDI Mapper", {999, 0, 12}, "MIDI Mapper"},
                      ParseCase{"5,  2F8", {5, 0x2F8, 0}, ""},
                      ParseCase{"2, 330, 0,123456789012345678901234567890123456789XYZ",
                                {2, 0x330, 0},
                                "123456789012345678901234567890123456789"},
                      ParseCase{"", {0, 0, 0}, ""}));

TEST(PortLine, IsWrittenDecimalHexDecimalAndReadBackTheSame) {
    // Includes negative numbers and the limits FFFF and -32768, so a sign or a top bit lost on the
    // way would show.
    for (const PortValues v :
         {PortValues{2, 0x3F8, 12}, PortValues{-1, 0xFFFF, -32768}, PortValues{999, 0, 0}}) {
        const std::string line = pxports::format_port_line(v);
        EXPECT_EQ(pxports::parse_port_values(line), v) << line;
    }
    EXPECT_EQ(pxports::format_port_line({2, 0x3F8, 12}), "2, 3F8, 12");
}

struct TextsCase {
    const char *interrupt, *port, *extra;
    bool accepted;
    PortValues values;
};

class SetupTexts : public ::testing::TestWithParam<TextsCase> {};

TEST_P(SetupTexts, AreCheckedBeforeTheyAreWritten) {
    const TextsCase& c = GetParam();
    std::string why;
    const auto v = pxports::check_setup_texts(c.interrupt, c.port, c.extra, why);
    // Has to stop the test on a mismatch, since the line below reads the optional, which would be
    // empty.
    ASSERT_EQ(v.has_value(), c.accepted) << c.interrupt << "|" << c.port << "|" << c.extra;
    if (c.accepted)
        EXPECT_EQ(*v, c.values);
    else
        EXPECT_FALSE(why.empty());
}

// Stricter than reading a line: blanks around a number and a leading plus are accepted, but empty
// text, trailing characters and values out of range are not. 40000 exceeds 32767, the largest
// accepted below, and hex 10000 is one more than FFFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupTexts,
    ::testing::Values(
        TextsCase{"2", "330", "0", true, {2, 0x330, 0}},
        TextsCase{" 15 ", "3f8", "-1", true, {15, 0x3F8, -1}},
        TextsCase{"+3", "FFFF", "32767", true, {3, 0xFFFF, 32767}},
        TextsCase{"", "330", "0", false, {}}, TextsCase{"2x", "330", "0", false, {}},
        TextsCase{"40000", "330", "0", false, {}}, TextsCase{"2", "33G", "0", false, {}},
        TextsCase{"2", "10000", "0", false, {}}, TextsCase{"2", "-330", "0", false, {}},
        TextsCase{"2", "330", "0, 5", false, {}}, TextsCase{"2", "330", "1 2", false, {}},
        TextsCase{"2", "330", "", false, {}}));

TEST(SetupTexts, NameTheFieldThatIsWrong) {
    std::string why;
    // The other two texts are valid, so the message can only be about the port address.
    EXPECT_FALSE(pxports::check_setup_texts("2", "33G", "0", why));
    EXPECT_EQ(why, "The Interface Port Address must be a hexadecimal number from 0 to FFFF.");
}

} // namespace

// Received bytes reach the manager in the order they arrived, also when an exclusive is cut
// short: a status byte or a new exclusive ends the one being recorded, real time does not.
#include "mm_fixture.h"

#include <gmock/gmock.h>

namespace {

using drivers_test::MmFixture;
using drivers_test::Received;
using drivers_test::received_bytes;

// One piece of input: a short message, or a piece of exclusive.
struct Piece {
    bool is_long;
    std::vector<uint8_t> bytes;
};
struct OrderCase {
    const char* what;
    std::vector<Piece> pieces;
    std::vector<uint8_t> expected;
};

class MmInputOrder : public MmFixture {};

TEST_F(MmInputOrder, ACutExclusiveReachesTheManagerBeforeWhatCameAfterIt) {
    const OrderCase cases[] = {
        {"a note after an exclusive without its end",
         {{true, {0xF0, 0x41, 0x10}}, {false, {0x90, 60, 100}}},
         {0xF0, 0x41, 0x10, 0x90, 60, 100}},
        {"a new exclusive after one without its end",
         {{true, {0xF0, 0x41, 0x10}}, {true, {0xF0, 0x7E, 0x7F, 0xF7}}, {false, {0x80, 60, 0}}},
         {0xF0, 0x41, 0x10, 0xF0, 0x7E, 0x7F, 0xF7, 0x80, 60, 0}},
        {"real time inside an exclusive leaves it whole",
         {{true, {0xF0, 0x01}}, {false, {0xF8}}, {true, {0x02, 0xF7}}},
         {0xF8, 0xF0, 0x01, 0x02, 0xF7}},
        {"an exclusive sent in pieces",
         {{true, {0xF0, 0x01}}, {true, {0x02}}, {true, {0x03, 0xF7}}, {false, {0xC0, 5}}},
         {0xF0, 0x01, 0x02, 0x03, 0xF7, 0xC0, 5}},
    };
    const int in = mmsystem::add_virtual_input("Keys In 1");
    ASSERT_EQ(install(), 1);
    ASSERT_EQ(driver.set_in_callback(drivers_test::store_in_bytes, 3, 0), 1);
    driver.activate_in(3, 1);
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        received_bytes().clear();
        for (const Piece& p : c.pieces)
            ASSERT_TRUE(p.is_long ? mmsystem::virtual_input_long(in, p.bytes)
                                  : mmsystem::virtual_input_short(in, p.bytes));
        std::vector<uint8_t> got;
        for (const Received& r : received_bytes()) {
            EXPECT_EQ(r.port, 3);
            got.push_back(uint8_t(r.byte));
        }
        EXPECT_EQ(got, c.expected);
    }
}

} // namespace

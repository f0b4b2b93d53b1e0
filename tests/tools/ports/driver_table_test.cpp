// The table read from "PXPORTS.INF" and the settings file.
#include "fixture.h"

#include "core/driver_table.h"

namespace pxports_test {
namespace {

using Table = PortsTest;
using pxports::TableResult;

// The drivers differ on purpose: one has a description, another an extra title and a lower-case
// address, the third neither. The lines end in CR LF.
const char* inf_three = "[Ports]\r\n"
                        "pxmpu.so=2, 330, 0,MPU-401\r\n"
                        "pxkey.so=4, 3f8, 3,Key MIDIATOR\r\n"
                        "pxmpc.so=999, 0, 0,Multimedia MIDI\r\n"
                        "[Descriptions]\r\n"
                        "pxmpu.so=Set the card's jumpers first.\r\n"
                        "[ExtraTitle]\r\n"
                        "pxkey.so=&Output Ports\r\n";

TEST_F(Table, TakesTheINFsValuesAndAnExistingLineOverridesThem) {
    write_inf(inf_three);
    write_settings("[MIDIPlx.Ports]\npxkey.so=5, 2E8, 2\n");
    pxports::DriverTable t;
    ASSERT_EQ(pxports::load_table((dist_ / "PXPORTS.INF").string(), t), TableResult::ok);
    // The table is filled up to 30 entries although the INF names three, so its size does not tell
    // how many drivers there are.
    ASSERT_EQ(t.entries.size(), 30u);
    const pxports::DriverEntry* mpu = t.by_name("MPU-401");
    ASSERT_NE(mpu, nullptr);
    EXPECT_EQ(mpu->key, "pxmpu.so");
    EXPECT_EQ(mpu->values, (pxports::PortValues{2, 0x330, 0}));
    EXPECT_EQ(mpu->description, "Set the card's jumpers first.");
    // A text the INF does not give reads as a single space, not as an empty string.
    EXPECT_EQ(mpu->extra_title, " ");
    EXPECT_FALSE(mpu->installed);
    const pxports::DriverEntry* key = t.by_key("pxkey.so");
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->installed);
    // The settings line wins over the INF's 4, 3F8, 3 as a whole, and the address is read as
    // hexadecimal.
    EXPECT_EQ(key->values, (pxports::PortValues{5, 0x2E8, 2}));
    EXPECT_EQ(key->description, " ");
    EXPECT_EQ(key->extra_title, "&Output Ports");
    // The first number of a line is the interrupt, and 999 there must read as no_setup.
    EXPECT_EQ(t.by_key("pxmpc.so")->values.interrupt, pxports::no_setup);
}

// Writes five drivers more than the table holds. Keys count from 0, so driver29.so is the last to
// get an entry and driver30.so the first left out, while keys_read still counts all 35.
TEST_F(Table, ReadsEveryKeyAndUsesTheFirstThirty) {
    std::string inf = "[Ports]\n";
    for (int i = 0; i < 35; ++i)
        inf += "driver" + std::to_string(i) + ".so=2, 330, 0,Interface " + std::to_string(i) + "\n";
    write_inf(inf);
    pxports::DriverTable t;
    ASSERT_EQ(pxports::load_table((dist_ / "PXPORTS.INF").string(), t), TableResult::ok);
    EXPECT_EQ(t.keys_read, 35);
    EXPECT_EQ(t.entries.size(), 30u);
    EXPECT_EQ(t.entries[29].key, "driver29.so");
    EXPECT_EQ(t.by_key("driver30.so"), nullptr);
}

// A key with a directory part is left out of the table and listed in refused, in file order. The
// load still succeeds, and the good key after the refused ones is kept.
TEST_F(Table, RefusesKeysThatAreNotBareFileNames) {
    write_inf("[Ports]\n../evil.so=2, 330, 0,Up\n/tmp/evil.so=2, 330, 0,Root\n"
              "sub/evil.so=2, 330, 0,Sub\npxmpu.so=2, 330, 0,MPU-401\n");
    pxports::DriverTable t;
    ASSERT_EQ(pxports::load_table((dist_ / "PXPORTS.INF").string(), t), TableResult::ok);
    EXPECT_EQ(t.refused, (std::vector<std::string>{"../evil.so", "/tmp/evil.so", "sub/evil.so"}));
    EXPECT_EQ(t.by_name("Up"), nullptr);
    EXPECT_EQ(t.by_name("Root"), nullptr);
    EXPECT_NE(t.by_name("MPU-401"), nullptr);
}

// The two files differ just in the [Ports] header: without it the INF counts as corrupt, and with
// the header but no keys under it as empty.
TEST_F(Table, TellsAMissingSectionFromAnEmptyOne) {
    pxports::DriverTable t;
    write_inf("[Descriptions]\npxmpu.so=x\n");
    EXPECT_EQ(pxports::load_table((dist_ / "PXPORTS.INF").string(), t), TableResult::corrupt);
    write_inf("[Ports]\n[Descriptions]\npxmpu.so=x\n");
    EXPECT_EQ(pxports::load_table((dist_ / "PXPORTS.INF").string(), t), TableResult::empty);
}

} // namespace
} // namespace pxports_test

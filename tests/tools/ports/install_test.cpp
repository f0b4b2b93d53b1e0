// Installing a driver from a distribution folder and removing it again.
#include "fixture.h"
#include "scripted_ui.h"

#include "core/driver_table.h"
#include "core/session_start.h"
#include "lzexpand/lzexpand.h"

namespace pxports_test {
namespace {

using pxports::CopyResult;
using pxports::InstallResult;

// Each test works on the first table entry, with dist_ as the folder to install from and drivers_
// as the place the driver goes.
class Install : public PortsTest {
  protected:
    // Rewrites the table's first entry in place and returns a reference to it, so a change made by
    // the installer shows up in session_.table.entries[0]. The installed flag is left as it was.
    pxports::DriverEntry& entry(const std::string& key = "drv.so") {
        pxports::DriverEntry& e = session_.table.entries[0];
        e.key = key;
        e.name = "Driver";
        e.values = {2, 0x330, 0};
        return e;
    }
    ScriptedUi ui_;
};

// The distribution file made by Debian's mscompress, which follows Microsoft's COMPRESS.EXE.
TEST_F(Install, ExpandsWhatMscompressMadeByteForByteAsMsexpandDoes) {
    if (!have("mscompress") || !have("msexpand"))
        GTEST_SKIP() << "mscompress and msexpand (Debian package mscompress) are not installed";
    const std::vector<uint8_t> original = driver_bytes(70000, 3);
    write_file(dist_ / "drv.so", original);
    const std::string cd = "cd '" + dist_.string() + "' && ";
    // The tool writes drv.so_, renamed here to drv.s_, the name a distribution folder uses. The
    // plain drv.so is removed so that only the compressed file can be the source.
    ASSERT_EQ(std::system(
                  (cd + "mscompress drv.so >/dev/null && mv drv.so_ drv.s_ && rm drv.so").c_str()),
              0);
    // The reference result: what the installer expands is later compared with this file as well as
    // with the original.
    ASSERT_EQ(std::system((cd + "msexpand < drv.s_ > expanded").c_str()), 0);

    // The numbers differ from the entry's own 2, 330, 0, so the line checked below proves that the
    // values passed in are written, not the table's.
    ASSERT_EQ(pxports::install_driver(session_, entry(), {3, 0x3F8, 12}, ui_),
              InstallResult::written);
    EXPECT_TRUE(ui_.errors.empty());
    EXPECT_EQ(read_file(drivers_ / "drv.so"), original);
    EXPECT_EQ(read_file(drivers_ / "drv.so"), read_file(dist_ / "expanded"));
    EXPECT_EQ(line("drv.so"), "3, 3F8, 12");
    EXPECT_TRUE(session_.table.entries[0].installed);
}

TEST_F(Install, CopiesAFileWithoutTheHeaderAsItIs) {
    // Under the compressed name and under its own name: both arrive unchanged.
    const std::vector<uint8_t> plain = driver_bytes(5000, 4);
    // The first round offers the plain bytes as drv.s_, the second as drv.so. Clearing both places
    // first makes sure each round reads its own file and finds no earlier copy at the destination;
    // removing a file that is absent is no error.
    for (const char* name : {"drv.s_", "drv.so"}) {
        fs::remove(drivers_ / "drv.so");
        fs::remove(dist_ / "drv.s_");
        write_file(dist_ / name, plain);
        ASSERT_EQ(pxports::copy_driver(session_, entry(), ui_), CopyResult::copied) << name;
        EXPECT_EQ(read_file(drivers_ / "drv.so"), plain) << name;
    }
}

TEST_F(Install, ReportsADamagedFileAndWritesNoLine) {
    const std::vector<uint8_t> good = lzexpand::compress(driver_bytes(20000, 5), 'o');
    std::vector<uint8_t> truncated(good.begin(), good.end() - 40); // a copy cut short
    std::vector<uint8_t> overlong = good; // a header claiming far more than the data hold
    // Byte 13 is the highest byte of the little-endian size in the header. The true size, 20000,
    // leaves it 0, so 0x40 makes the header claim 0x40000000 bytes more, about 1 GiB.
    overlong[13] = 0x40;
    // Pairs each damaged file with the result whose text must appear in the error, so the two
    // kinds of damage have to be told apart.
    const struct {
        std::vector<uint8_t> bytes;
        lzexpand::Result result;
    } cases[] = {{truncated, lzexpand::Result::truncated}, {overlong, lzexpand::Result::corrupt}};
    for (const auto& c : cases) {
        // A fresh script per round, or the error of the first case would still be counted in the
        // second.
        ui_ = ScriptedUi{};
        write_file(dist_ / "drv.s_", c.bytes);
        ASSERT_EQ(pxports::install_driver(session_, entry(), {2, 0x330, 0}, ui_),
                  InstallResult::failed);
        ASSERT_EQ(ui_.errors.size(), 1u);
        EXPECT_NE(ui_.errors[0].find("drv.so"), std::string::npos) << ui_.errors[0];
        EXPECT_NE(ui_.errors[0].find(lzexpand::result_text(c.result)), std::string::npos)
            << ui_.errors[0];
        EXPECT_EQ(line("drv.so"), "NONE");
        // Equal to the end iterator means that the directory is empty: neither a partly written
        // driver nor a temporary file may remain.
        EXPECT_EQ(fs::directory_iterator(drivers_), fs::directory_iterator()); // nothing left
        EXPECT_FALSE(session_.table.entries[0].installed);
    }
}

TEST_F(Install, AsksForTheFolderUntilTheDriverIsThereOrTheUserQuits) {
    const fs::path other = root_ / "other";
    fs::create_directories(other);
    write_file(other / "drv.s_", lzexpand::compress(driver_bytes(3000, 6), 'o'));
    // dist_ holds no drv.s_, so the first attempt fails and the installer asks once. The script
    // answers with the folder that does hold it, and the install goes on from there.
    ui_.folders = {other.string()};
    ASSERT_EQ(pxports::install_driver(session_, entry(), {2, 0x330, 0}, ui_),
              InstallResult::written);
    EXPECT_EQ(ui_.errors,
              (std::vector<std::string>{"Can't Open " + (dist_ / "drv.s_").string() +
                                        ". Enter the Directory where the port drivers are."}));
    EXPECT_EQ(ui_.looked_for, (std::vector<std::string>{"drv.s_"}));
    EXPECT_EQ(session_.source_dir, other.string()); // later installs look there

    // With no folders left in the script the question is answered as Quit. That counts as
    // abandoned, not failed, and no line is written.
    ui_ = ScriptedUi{};
    ASSERT_EQ(pxports::install_driver(session_, entry("gone.so"), {2, 0x330, 0}, ui_),
              InstallResult::abandoned);
    EXPECT_EQ(line("gone.so"), "NONE");
}

TEST_F(Install, KeepingAnInstalledDriverStillWritesTheLine) {
    write_file(dist_ / "drv.s_", lzexpand::compress(driver_bytes(3000, 7), 'o'));
    write_text(drivers_ / "drv.so", "the one already there");
    // Refusing to replace the file is not a refusal to install: the old driver stays, the numbers
    // are still written, and the result is the same as for a full install.
    ui_.answer_yes = false;
    ASSERT_EQ(pxports::install_driver(session_, entry(), {2, 0x330, 0}, ui_),
              InstallResult::written);
    EXPECT_EQ(ui_.questions,
              (std::vector<std::string>{"The Driver, drv.so, is already installed in your "
                                        "WINDOWS\\SYSTEM directory. Replace it ?"}));
    std::ifstream kept(drivers_ / "drv.so");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the one already there");
    EXPECT_EQ(line("drv.so"), "2, 330, 0");
}

TEST_F(Install, RemovingDeletesTheLineAndOnlyAFileInsideTheDriverDirectory) {
    // The second line is there to show that removing one driver leaves its neighbours alone.
    write_settings("[MIDIPlx.Ports]\ndrv.so=2, 330, 0\nother.so=5, 300, 1\n");
    write_text(drivers_ / "drv.so", "driver");
    write_text(root_ / "outside.so", "not ours");
    // Set by hand, since nothing was installed here; otherwise the later check that the flag is
    // cleared would pass by itself.
    entry().installed = true;
    std::string why;
    ASSERT_TRUE(pxports::remove_line(session_, "drv.so", why)) << why;
    EXPECT_EQ(line("drv.so"), "NONE");
    EXPECT_EQ(line("other.so"), "5, 300, 1");
    EXPECT_FALSE(session_.table.entries[0].installed);
    EXPECT_TRUE(fs::exists(drivers_ / "drv.so")); // the file stays unless asked
    ASSERT_TRUE(pxports::delete_driver_file(session_, "drv.so", why)) << why;
    EXPECT_FALSE(fs::exists(drivers_ / "drv.so"));

    const std::string absolute = (root_ / "outside.so").string();
    // Two ways out of the driver directory: climbing with .. and an absolute path, which
    // fs::path's / operator would let replace the directory altogether. Deleting, removing a line
    // and writing one must each refuse both keys.
    for (const std::string& key : {std::string("../outside.so"), absolute}) {
        EXPECT_FALSE(pxports::delete_driver_file(session_, key, why)) << key;
        EXPECT_NE(why.find("not a plain file name"), std::string::npos) << why;
        EXPECT_FALSE(pxports::remove_line(session_, key, why)) << key;
        EXPECT_FALSE(pxports::write_line(key, {2, 0x330, 0}, why)) << key;
    }
    EXPECT_TRUE(fs::exists(root_ / "outside.so"));
    // Refused keys must leave no trace in the settings either.
    EXPECT_EQ(settings().find("outside"), std::string::npos);
}

} // namespace
} // namespace pxports_test

namespace pxports_test {
namespace {

using Start = PortsTest;

// A [Ports] section without drivers leads to another question, while a file lacking the section
// ends the start as corrupt.
TEST_F(Start, AsksAgainForAFolderWithoutDriversAndEndsOnAMissingSection) {
    const fs::path empty = root_ / "empty", broken = root_ / "broken";
    fs::create_directories(empty);
    fs::create_directories(broken);
    write_text(empty / "pxports.inf", "[Ports]\n"); // found whatever its case
    write_text(broken / "PXPORTS.INF", "[Descriptions]\n");
    write_inf("[Ports]\npxmpu.so=2, 330, 0,MPU-401\n");

    ScriptedUi ui;
    // Used in order: the first folder is found wanting, so the file is looked for twice and the
    // second folder becomes the source.
    ui.folders = {empty.string(), dist_.string()};
    ASSERT_EQ(pxports::start_session(session_, ui), pxports::StartResult::ready);
    EXPECT_EQ(ui.looked_for, (std::vector<std::string>{"PXPORTS.INF", "PXPORTS.INF"}));
    EXPECT_EQ(session_.source_dir, dist_.string());
    EXPECT_NE(session_.table.by_name("MPU-401"), nullptr);

    ui = ScriptedUi{};
    ui.folders = {broken.string()};
    EXPECT_EQ(pxports::start_session(session_, ui), pxports::StartResult::corrupt);
    EXPECT_EQ(ui.errors, std::vector<std::string>{"PXPORTS.INF must be corrupted or empty!"});
    // An empty script means the user quits at the first question, a result distinct from corrupt.
    ui = ScriptedUi{};
    EXPECT_EQ(pxports::start_session(session_, ui), pxports::StartResult::quit);
}

} // namespace
} // namespace pxports_test

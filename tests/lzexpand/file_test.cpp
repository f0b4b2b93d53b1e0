// Expanding a file into place: the bytes, the permission bits and the date arrive; a failure
// leaves what was there and no partial file.
#include "bytes.h"

#include <lzexpand/lzexpand.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using lzexpand::Result;

TEST(ExpandFile, BytesModeAndDateArrive) {
    lz_test::TempDir dir;
    const std::vector<uint8_t> data = lz_test::mixed_data(70000, 9);
    lz_test::write_file(dir.path / "tool_", lzexpand::compress(data));
    // The two entries are the access and the modification time. A moment long past cannot be
    // mistaken for the time at which the test writes the new file.
    const timespec when[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir.path / "tool_").c_str(), when, 0), 0);
    // The second round expands over the file of the first, so the mode also has to change from
    // 0644 to 0755 on an existing destination.
    for (unsigned mode : {0644u, 0755u}) {
        ASSERT_EQ(lzexpand::expand_file(dir.path / "tool_", dir.path / "tool", mode), Result::ok);
        EXPECT_EQ(lz_test::read_file(dir.path / "tool"), data);
        struct stat st {};
        ASSERT_EQ(stat((dir.path / "tool").c_str(), &st), 0);
        // The mask leaves out the file type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 0777, mode);
        EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    }
}

TEST(ExpandFile, FailuresLeaveTheOldFileAndNoPartialOne) {
    lz_test::TempDir dir;
    const std::vector<uint8_t> packed = lzexpand::compress(lz_test::mixed_data(5000, 2));
    lz_test::write_file(dir.path / "cut_", {packed.begin(), packed.end() - 100});
    lz_test::write_file(dir.path / "cut", lz_test::bytes_of("the old version"));
    struct Case {
        const char* name;
        fs::path source, dest;
        Result expected;
    };
    // The last row has two things wrong, a cut source and a missing folder. Expecting truncated
    // pins the order: the source is expanded before the destination is created. The same folder
    // with a good source gives cannot_create below.
    const Case cases[] = {
        {"truncated source", dir.path / "cut_", dir.path / "cut", Result::truncated},
        {"missing source", dir.path / "none_", dir.path / "cut", Result::cannot_read},
        {"directory as source", dir.path, dir.path / "cut", Result::cannot_read},
        {"missing destination folder", dir.path / "cut_", dir.path / "no/such", Result::truncated},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lzexpand::expand_file(c.source, c.dest), c.expected) << c.name;
    lz_test::write_file(dir.path / "good_", packed);
    EXPECT_EQ(lzexpand::expand_file(dir.path / "good_", dir.path / "no/such"),
              Result::cannot_create);
    EXPECT_EQ(lz_test::read_file(dir.path / "cut"), lz_test::bytes_of("the old version"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename());
    // Directory iteration has no fixed order, so the names are sorted before comparing. The exact
    // list also shows that no temporary file stayed behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cut", "cut_", "good_"}));
}

} // namespace

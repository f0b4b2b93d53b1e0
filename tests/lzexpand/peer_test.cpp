// Our codec against Debian's mscompress and msexpand, which follow Microsoft's COMPRESS.EXE and
// EXPAND.EXE: each side expands what the other compressed, byte for byte.
#include "bytes.h"

#include <lzexpand/lzexpand.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// mscompress itself garbles files shorter than 16 bytes (msexpand then disagrees with it too), so
// the samples start above that.
std::vector<std::vector<uint8_t>> samples() {
    return {lz_test::bytes_of("sixteen bytes..."), std::vector<uint8_t>(5000, 'z'),
            lz_test::mixed_data(100000, 11), lz_test::mixed_data(4113, 12)};
}

TEST(SzddPeers, MsexpandReadsWhatWeWrite) {
    if (!have("msexpand")) GTEST_SKIP() << "msexpand (Debian package mscompress) is not installed";
    lz_test::TempDir dir;
    for (const std::vector<uint8_t>& data : samples()) {
        lz_test::write_file(dir.path / "f.bi_", lzexpand::compress(data, 'n'));
        const std::string cmd = "msexpand < '" + (dir.path / "f.bi_").string() + "' > '" +
                                (dir.path / "f.bin").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(lz_test::read_file(dir.path / "f.bin"), data) << data.size() << " bytes";
    }
}

TEST(SzddPeers, WeReadWhatMscompressWrites) {
    if (!have("mscompress")) GTEST_SKIP() << "mscompress is not installed";
    lz_test::TempDir dir;
    for (const std::vector<uint8_t>& data : samples()) {
        lz_test::write_file(dir.path / "f.bin", data);
        fs::remove(dir.path / "f.bin_"); // mscompress appends the underscore
        const std::string cmd = "cd '" + dir.path.string() + "' && mscompress f.bin >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::vector<uint8_t> out;
        ASSERT_EQ(lzexpand::expand(lz_test::read_file(dir.path / "f.bin_"), out),
                  lzexpand::Result::ok)
            << data.size() << " bytes";
        EXPECT_EQ(out, data);
    }
}

} // namespace

// A temporary Windows directory (the settings file), driver directory and distribution folder
// for the port installer's tests, with helpers to fill and read them.
#pragma once
#include "core/port_install.h"

#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace pxports_test {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, so a comparison with expected bytes fails
// instead of throwing.
inline std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const fs::path& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Bytes that compress somewhat, like a library's: repeated words with noise between them.
inline std::vector<uint8_t> driver_bytes(size_t size, unsigned seed) {
    // The literal is split after \x7f because E is a hex digit and would otherwise be read as part
    // of the escape.
    static const char* words[] = {"InstallMIDIPort", "SendPortByte",
                                  "\x7f"
                                  "ELF",
                                  "\0\0\0\0"};
    // The standard fixes mt19937's output, so the same size and seed give the same bytes on each
    // run.
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    while (out.size() < size) {
        // About one pass in three adds a single random byte; the others pick a word from the list.
        if (rng() % 3 == 0) {
            out.push_back(uint8_t(rng()));
        } else {
            const std::string w = words[rng() % 4];
            out.insert(out.end(), w.begin(), w.end());
        }
    }
    // The last word may run past the size, so the end is cut off.
    out.resize(size);
    return out;
}

// Asks the shell whether it can find tool, so a test can depend on an outside program being there.
inline bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Each test gets a fresh directory tree, with the settings directory chosen through VIRELLA_HOME
// and the session pointed at the other two. Derived fixtures that override SetUp must call this
// one first, since the write helpers need the paths.
class PortsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pxports-XXXXXX").string();
        // mkdtemp fills in the X's inside pattern itself, so pattern is the real path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        home_ = root_ / "home";
        drivers_ = root_ / "drivers";
        dist_ = root_ / "dist";
        fs::create_directories(home_);
        fs::create_directories(drivers_);
        fs::create_directories(dist_);
        setenv("VIRELLA_HOME", home_.c_str(), 1);
        cwd_ = fs::current_path(); // the folder dialog makes the folder it accepts current
        session_.driver_dir = drivers_.string();
        session_.source_dir = dist_.string();
        // Gives the session a table of full size with blank entries before any INF has been read.
        session_.table.entries.resize(pxports::table_size);
    }
    void TearDown() override {
        std::error_code ec;
        // The working directory goes back first, as it may lie inside the tree being removed. The
        // error codes keep a failed cleanup from throwing.
        fs::current_path(cwd_, ec);
        fs::remove_all(root_, ec);
    }

    void write_inf(const std::string& text) { write_text(dist_ / "PXPORTS.INF", text); }
    void write_settings(const std::string& text) { write_text(home_ / "MPlxDemo.INI", text); }
    // The raw text of the file, for comparing before and after; a missing file reads as an empty
    // string.
    std::string settings() const {
        std::ifstream in(home_ / "MPlxDemo.INI", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The value of key in "MIDIPlx.Ports", or "NONE".
    static std::string line(const std::string& key) {
        char value[128];
        platform::get_profile_string("MIDIPlx.Ports", key.c_str(), "NONE", value, sizeof value,
                                     "MPlxDemo.INI");
        return value;
    }

    fs::path root_, home_, drivers_, dist_, cwd_;
    pxports::Session session_;
};

} // namespace pxports_test

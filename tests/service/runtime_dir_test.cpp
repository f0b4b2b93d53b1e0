// The runtime directory's refusals say which directory and why.
#include "channel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test a scratch directory and puts XDG_RUNTIME_DIR back afterwards, because the tests
// change it for the whole process. A variable that was unset or empty before is unset again.
class RuntimeDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/virella-rundir-XXXXXX";
        base = mkdtemp(pattern);
        if (const char* xdg = std::getenv("XDG_RUNTIME_DIR")) saved = xdg;
    }
    void TearDown() override {
        if (saved.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    std::string base, saved;
};

TEST_F(RuntimeDirectory, EachRefusalNamesTheDirectoryAndTheReason) {
    struct Case {
        const char* name;
        void (*prepare)(const std::string& dir); // dir: $XDG_RUNTIME_DIR/virella
        const char* reason;
    };
    const Case cases[] = {
        {"parent missing",
         [](const std::string& dir) { fs::remove_all(fs::path(dir).parent_path()); },
         "No such file or directory"},
        {"a file in its place", [](const std::string& dir) { std::ofstream(dir) << "x"; },
         "is not a directory"},
        {"open to others",
         [](const std::string& dir) {
             mkdir(dir.c_str(), 0700);
             // mkdir() filters its mode through the umask, and chmod() does not. With a umask of
             // 077, mkdir() alone would turn 0755 into 0700, and there would be nothing to refuse.
             chmod(dir.c_str(), 0755);
         },
         "has mode 0755"},
    };
    for (const Case& c : cases) {
        // The position in the table (0, 1, 2) names a directory for each case, so what one case
        // prepares cannot affect the next. The subtraction needs c to be a reference into the
        // array.
        std::string xdg = base + "/" + std::to_string(&c - cases);
        fs::create_directories(xdg);
        std::string dir = xdg + "/virella";
        c.prepare(dir);
        setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
        std::string error;
        EXPECT_EQ(midiplx::ipc::runtime_directory(&error), "") << c.name;
        EXPECT_NE(error.find(dir), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(RuntimeDirectory, AnotherUsersDirectoryAtTheFallbackIsRefusedWithTheReason) {
    if (geteuid() != 0) GTEST_SKIP() << "needs to make a directory of another user";
    unsetenv("XDG_RUNTIME_DIR");
    std::string dir = "/tmp/virella-" + std::to_string(getuid());
    fs::path moved = base + "/kept";
    bool had = fs::exists(dir);
    // The fallback path is fixed by the user id, so a directory already in use there is moved
    // aside for the test. rename() works only within one file system; both paths are under /tmp.
    if (had) fs::rename(dir, moved);
    mkdir(dir.c_str(), 0700);
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    std::string error;
    std::string got = midiplx::ipc::runtime_directory(&error);
    // The path is cleared and the earlier directory put back before the results are checked.
    rmdir(dir.c_str());
    if (had) fs::rename(moved, dir);
    EXPECT_EQ(got, "");
    EXPECT_NE(error.find(dir), std::string::npos) << error;
    EXPECT_NE(error.find("belongs to another user (uid 65534)"), std::string::npos) << error;
    EXPECT_NE(error.find("XDG_RUNTIME_DIR is not set"), std::string::npos) << error;
}

TEST_F(RuntimeDirectory, AProgramCanReadWhyTheManagerDidNotOpen) {
    std::string xdg = base + "/open";
    fs::create_directories(xdg + "/virella");
    chmod((xdg + "/virella").c_str(), 0755);
    std::string bin = VIRELLA_TEST_BIN_DIR;
    // The variable is set for the client alone, not for this process. The doubled backslashes
    // leave the newlines to printf, which sends two commands: the open that fails and the request
    // for its reason.
    std::string command = "printf 'open 4 0 0\\nlasterror\\n' | XDG_RUNTIME_DIR=" + xdg + " " +
                          bin + "/service_test_client";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[512];
    std::string out;
    while (std::fgets(line, sizeof line, p)) out += line;
    pclose(p);
    // Comparing the newline too makes sure that the whole first answer is 0, not just its first
    // digit.
    EXPECT_EQ(out.substr(0, 2), "0\n") << out;
    EXPECT_NE(out.find(xdg + "/virella has mode 0755"), std::string::npos) << out;
}

} // namespace

// The program group as menu entries: one .desktop file per item in the group's folder, valid
// under desktop-file-validate, and launched by GLib (gio launch) with exactly the argument
// vector written, whatever the characters of the installation path.
#include "dist_fixture.h"

#include <core/menu_entries.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace installer_test {
namespace {

using namespace installer;

// Asks the shell whether it can find the tool. The name goes into the command unquoted, so it must
// be a plain word.
bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns the command's standard output and errors together. The status is the raw wait status
// from pclose, zero only for a normal exit with code 0, and it is left untouched if the pipe
// cannot be opened, which is why callers start it at -1.
std::string run(const std::string& command, int& status) {
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        status = pclose(p);
    }
    return out;
}

// Within single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(const fs::path& p) {
    std::string out = "'";
    for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

TEST(MenuEntries, StringsAndIdsAreEscaped) {
    const std::pair<std::string, std::string> strings[] = {
        {"Virella", "Virella"},        {"a\\b", "a\\\\b"},   {"tab\there", "tab\\there"},
        {"two\nlines", "two\\nlines"}, {" lead", "\\slead"}, {"in side", "in side"},
    };
    for (const auto& [in, out] : strings) EXPECT_EQ(desktop_string(in), out) << in;
    // Letters turn to lower case, and a run of other characters becomes a single hyphen, or
    // nothing at the start. Thus "../x" gives "x", with no way out of the folder, and the two
    // bytes of "ï" give the one hyphen in "n-code".
    const std::pair<std::string, std::string> ids[] = {
        {"VIRELLA", "virella"}, {"Demo song", "demo-song"}, {"../x", "x"},
        {"a__b", "a__b"},       {"Ünïcode", "n-code"},
    };
    for (const auto& [in, out] : ids) EXPECT_EQ(desktop_id(in), out) << in;
    // A percent sign is doubled because Exec uses it for field codes, and just the argument with a
    // space gets quotes.
    EXPECT_EQ(desktop_exec({"/opt/v/virella", "100%", "a b"}), "/opt/v/virella 100%% \"a b\"");
    // Two layers of escaping add up here. Quoting the argument puts a backslash before $, " and \,
    // then the escaping of string values doubles each backslash. So $ ends up behind two
    // backslashes, and one backslash in the path becomes four.
    EXPECT_EQ(desktop_exec({"/o/$x/\"q\"/back\\slash"}),
              "\"/o/\\\\$x/\\\\\"q\\\\\"/back\\\\\\\\slash\"");
}

class MenuGroupTest : public ::testing::Test, public DistFixture {};

TEST_F(MenuGroupTest, OneValidEntryPerItemInTheGroupsFolder) {
    const MenuGroup group{"virella",
                          "Virella & Co",
                          {{"Virella", {"/opt/v/bin/virella"}, "/opt/v", "/opt/v/virella.svg"},
                           {"Virella", {"/opt/v/bin/virella", "--play", "demo.mid"}, "/opt/v", ""},
                           {" Setup\\Tools", {"/opt/v/bin/pxsetup"}, "", ""}}};
    std::string error;
    ASSERT_TRUE(write_menu_group(group, env.xdg, error)) << error;
    const std::vector<std::string> files = menu_group_files(group, env.xdg);
    // The list holds the .menu file at index 0, the .directory file at 1 and the entries from 2 on
    // in item order, so three items make five files. The indexes below rely on that order.
    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(fs::path(files[2]).filename(), "virella.desktop");
    EXPECT_EQ(fs::path(files[3]).filename(), "virella-2.desktop") << "titles may repeat";
    int entries = 0;
    // Each file found in the folder must be in the list, and the count must match, so neither a
    // stray nor a missing entry passes.
    for (const auto& e : fs::directory_iterator(root / "data/applications/virella")) {
        ++entries;
        EXPECT_NE(std::find(files.begin(), files.end(), e.path().string()), files.end());
    }
    EXPECT_EQ(entries, 3);
    const std::string menu = read_text(files[0]);
    // The menu refers to an entry by its desktop file ID, in which the subfolder is joined by a
    // hyphen: virella/virella-2.desktop becomes virella-virella-2.desktop.
    EXPECT_NE(menu.find("<Filename>virella-virella-2.desktop</Filename>"), std::string::npos);
    // The .directory file is not XML, so the ampersand stays as it is.
    EXPECT_NE(read_text(files[1]).find("Name=Virella & Co"), std::string::npos);
    EXPECT_NE(read_text(files[4]).find("Name=\\sSetup\\\\Tools"), std::string::npos);

    // Skipping returns from the test, so the checks that need no tool come first.
    if (!have("desktop-file-validate")) GTEST_SKIP() << "desktop-file-utils is not installed";
    // Index 0 is left out because the .menu file is XML and not a desktop entry.
    for (size_t i = 1; i < files.size(); ++i) {
        int status = -1;
        const std::string out = run("desktop-file-validate " + shell_quoted(files[i]), status);
        EXPECT_EQ(status, 0) << files[i] << "\n" << out;
        EXPECT_EQ(out, "") << "no warnings or hints either: " << files[i];
    }

    // Writing the group again with fewer items leaves no stale entry behind.
    MenuGroup fewer = group;
    fewer.items.resize(1);
    ASSERT_TRUE(write_menu_group(fewer, env.xdg, error));
    entries = 0;
    for (const auto& e : fs::directory_iterator(root / "data/applications/virella"))
        ++entries, (void)e;
    EXPECT_EQ(entries, 1);
}

TEST_F(MenuGroupTest, GlibLaunchesTheEntryWithTheArgumentsWritten) {
    if (!have("gio")) GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    // A program in a folder whose name holds the characters the Exec rules reserve. ('%' is
    // left to the arguments: GLib looks for the program before it turns "%%" into '%'.)
    const fs::path dir = root / "in $tall \"dir\" `back\\slash` 'q' (x)";
    const fs::path program = dir / "record args";
    const fs::path record = root / "args.txt";
    // The script writes its own path and then each argument on a line of its own. The record's
    // path is quoted for the shell, since the script itself contains it.
    write_text(program, "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                            shell_quoted(record) + "\n");
    fs::permissions(program, fs::perms(0755));
    const std::vector<std::string> command = {program.string(), "--play", "my song.mid", "50%"};
    const MenuGroup group{"test", "Test", {{"Recorder", command, dir.string(), ""}}};
    std::string error;
    ASSERT_TRUE(write_menu_group(group, env.xdg, error)) << error;
    const std::string entry = menu_group_files(group, env.xdg)[2];
    int status = -1;
    const std::string out = run("desktop-file-validate " + shell_quoted(entry), status);
    EXPECT_EQ(status, 0) << out;
    // gio launch may return before the program has written anything, so its status tells only that
    // the launch worked. What the program received is polled for below.
    const std::string launched = run("gio launch " + shell_quoted(entry), status);
    ASSERT_EQ(status, 0) << launched << read_text(entry);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string got;
    while (std::chrono::steady_clock::now() < deadline) {
        got = read_text(record);
        // Four newlines mean the program path and all three arguments have arrived. Until then the
        // file may be absent, which reads as an empty string, or only partly written.
        if (std::count(got.begin(), got.end(), '\n') == 4) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string want;
    for (const std::string& a : command) want += a + "\n";
    EXPECT_EQ(got, want);
}

} // namespace
} // namespace installer_test

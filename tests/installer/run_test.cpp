// One installation run from a distribution folder under scripted answers: what lands where,
// which questions are asked, and what a failure or a cancel leaves untouched.
#include "dist_fixture.h"
#include "scripted_ui.h"

#include <platform/profile.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace installer_test {
namespace {

using installer::Outcome;
using installer::run_install;

// Compares the whole string that ScriptedUi::message records, "message <n>", so asked(ui, 1009)
// cannot be satisfied by another event that merely contains the number.
bool asked(const ScriptedUi& ui, int message) {
    const std::string e = "message " + std::to_string(message);
    return std::find(ui.events.begin(), ui.events.end(), e) != ui.events.end();
}

// Reads a setting back through the profile interface, not as text, so the tests depend on the
// value and not on the file's layout. "(none)" is passed as the default, which no test expects, so
// a missing key shows up as a mismatch. Values must fit the 128-byte buffer.
std::string profile(const fs::path& file, const char* section, const char* key) {
    char buffer[128];
    platform::get_profile_string(section, key, "(none)", buffer, sizeof buffer, file.c_str());
    return buffer;
}

const std::string suite_script = "[Application]\r\n"
                                 "AppName=Virella\r\n"
                                 "DefDir=~/virella\r\n"
                                 "SpaceNeeded=20\r\n"
                                 "DefPMGroup=VIRELLA.GRP,Virella\r\n"
                                 "[Disks]\r\n1=Virella Disk 1\r\n"
                                 "[Dirs]\r\n1=.\r\n2=bin\r\n3=$\r\n4=#\r\n"
                                 "[Files]\r\n"
                                 "The sequencer,virella,1,2,755\r\n"
                                 "A driver,pxmpu.so,1,3\r\n"
                                 "Settings,MPlxDemo.INI,1,4\r\n"
                                 "The demo,demo.mid,1,1\r\n"
                                 "[PM Info]\r\nvirella,Virella\r\ndemo.mid,Demo song\r\n"
                                 "[WIN.INI Info]\r\nVirella,Version,2.2\r\n"
                                 "[SYSTEM.INI Info]\r\nVirella.MMSystem,Mapper,1\r\n"
                                 "[End]\r\n";

// DistFixture provides the distribution folder, the directories and the env that run_install works
// with; ScriptedUi provides the answers. googletest builds a new Run for each test, so no files or
// queued answers carry over from one test to the next.
class Run : public ::testing::Test, public DistFixture {
  protected:
    // Every file named in suite_script is added here, since a file absent from the source brings
    // up the disk prompt. The driver is a long run of one byte with a different ending, so a copy
    // that loses its tail is noticed.
    void SetUp() override {
        script(suite_script);
        add("virella", "#!/bin/sh\necho virella\n");
        add("pxmpu.so", std::string(3000, '\x7f') + "driver");
        add("MPlxDemo.INI", "[MIDIPlx.Ports]\r\npxmpc.so=1\r\n");
        add("demo.mid", "MThd song");
        target = root / "opt" / "two" / "virella"; // two levels below an existing folder
    }
    // Queues one answer only: if the run comes back to the welcome dialog, the queue is empty,
    // ScriptedUi returns no directory and the run cannot loop. Events pile up in ui, so a second
    // installation in the same test needs a ScriptedUi of its own.
    Outcome install() {
        ui.welcome_answers.push_back(target.string());
        return run_install(env, ui);
    }
    ScriptedUi ui;
    fs::path target;
};

TEST_F(Run, EveryFileArrivesInItsDirectoryAndTheSettingsAndGroupAreWritten) {
    ASSERT_EQ(install(), Outcome::installed) << testing::PrintToString(ui.events);
    EXPECT_EQ(ui.proposed_dir, "~/virella");
    EXPECT_EQ(ui.app_name, "Virella");
    EXPECT_EQ(read_text(target / "bin/virella"), "#!/bin/sh\necho virella\n");
    // The script gives 755 for the sequencer; the demo's line has no mode, so it must get the
    // default 0644.
    EXPECT_EQ(fs::status(target / "bin/virella").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::status(target / "demo.mid").permissions() & fs::perms::all, fs::perms(0644));
    EXPECT_EQ(read_text(home / "system/pxmpu.so"), std::string(3000, '\x7f') + "driver");
    EXPECT_EQ(read_text(home / "MPlxDemo.INI"), "[MIDIPlx.Ports]\r\npxmpc.so=1\r\n");
    EXPECT_EQ(read_text(target / "demo.mid"), "MThd song") << "\"1=.\" is the path itself";
    EXPECT_EQ(profile(home / "WIN.INI", "Virella", "Version"), "2.2");
    EXPECT_EQ(profile(home / "SYSTEM.INI", "Virella.MMSystem", "Mapper"), "1");
    const fs::path apps = root / "data/applications/virella";
    std::vector<std::string> entries;
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    // The file names come from the titles: "Demo song" becomes demo-song.desktop.
    for (const auto& e : fs::directory_iterator(apps)) entries.push_back(e.path().filename());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"demo-song.desktop", "virella.desktop"}));
    EXPECT_NE(read_text(apps / "virella.desktop").find("Exec=" + (target / "bin/virella").string()),
              std::string::npos);
    EXPECT_TRUE(fs::exists(root / "config/menus/applications-merged/virella.menu"));
    EXPECT_EQ(ui.events.back(), "message 1009") << "no README: the group was created";
    // The script lists four files, so the meter runs to 4, and it must end exactly at its total.
    EXPECT_EQ(ui.meter_total, 4);
    EXPECT_EQ(ui.meter_position, 4);
}

TEST_F(Run, AFileDatedTheSameDayAsks1017AndNoLeavesIt) {
    ASSERT_EQ(install(), Outcome::installed);
    // The installed files carry their source's date: installing again finds them current.
    write_text(target / "demo.mid", "changed by the user");
    // Different contents let the checks below tell a file that was kept from one that was
    // replaced.
    write_text(home / "system/pxmpu.so", "changed by the user");
    set_mtime(target / "bin/virella", 946684800); // an older one is replaced without asking
    ScriptedUi again;
    again.welcome_answers.push_back(target.string());
    // The answers are used up in the order of the script's files: No for the driver, Yes for the
    // settings, Yes for the demo. The sequencer takes none of them, because it is replaced without
    // a question.
    again.answers[1017] = {Answer::no, Answer::yes, Answer::yes};
    ASSERT_EQ(run_install(env, again), Outcome::installed) << testing::PrintToString(again.events);
    EXPECT_EQ(std::count(again.events.begin(), again.events.end(), "message 1017"), 3)
        << "the driver, the settings and the demo; not the older sequencer";
    EXPECT_EQ(read_text(target / "bin/virella"), "#!/bin/sh\necho virella\n");
    // The driver's question is the first message of this run, so its text is texts[0]; it must
    // name the full path of the file at stake.
    EXPECT_NE(again.texts[0].find((home / "system/pxmpu.so").string()), std::string::npos);
    EXPECT_EQ(read_text(home / "system/pxmpu.so"), "changed by the user") << "No leaves it";
    EXPECT_EQ(read_text(target / "demo.mid"), "MThd song") << "the third question said yes";
}

TEST_F(Run, ADiskPromptAnsweredWithAnotherFolderKeepsItForTheFollowingFiles) {
    const fs::path disk2 = root / "disk two";
    // The distribution holds each file with the last letter of its name replaced by an underscore.
    // The sequencer stays in place, so the first file still comes from the source folder and the
    // prompt first appears at the driver.
    fs::remove(source / "pxmpu.s_");
    fs::remove(source / "MPlxDemo.IN_");
    fs::remove(source / "demo.mi_");
    add("pxmpu.so", "driver 2", disk2);
    add("MPlxDemo.INI", "settings 2", disk2);
    add("demo.mid", "demo 2", disk2);
    ui.disk_answers = {std::nullopt, disk2.string()}; // Cancel, No to 1005, then the folder
    ui.answers[1005] = {Answer::no};
    ASSERT_EQ(install(), Outcome::installed) << testing::PrintToString(ui.events);
    // Two prompts, both for the driver: one cancelled, one answered. The settings and the demo are
    // missing from the source as well, so a forgotten folder would raise the count to 3 or more.
    EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), "disk Virella Disk 1"), 2)
        << "the driver's disk is 1 in the script; asked again after No";
    EXPECT_EQ(read_text(home / "system/pxmpu.so"), "driver 2");
    EXPECT_EQ(read_text(target / "demo.mid"), "demo 2");
}

TEST_F(Run, WithoutReadmeTheMessageTellsWhetherTheGroupWasCreated) {
    // A plain file at root/data keeps data/applications from being created below it. The group
    // then fails, but the installation still counts as installed and only the closing message
    // changes.
    write_text(root / "data", "a file where the data directory should be");
    ASSERT_EQ(install(), Outcome::installed);
    EXPECT_EQ(ui.events.back(), "message 1010");
    EXPECT_FALSE(asked(ui, 1009));
}

TEST_F(Run, AReadmeIsShownInsteadOfTheMessage) {
    std::string s = suite_script;
    // [PM Info] follows [Files], so text inserted just before it becomes the last file line.
    // Directory 1 puts the README in the installation path itself.
    s.insert(s.find("[PM Info]"), "Notes,README.TXT,1,1\r\n");
    script(s);
    add("README.TXT", "Late news.\r\n");
    ASSERT_EQ(install(), Outcome::installed);
    EXPECT_EQ(ui.readme, "Late news.\r\n");
    EXPECT_FALSE(asked(ui, 1009));
    EXPECT_FALSE(asked(ui, 1010));
}

TEST_F(Run, TooLittleFreeSpaceAsksForAnotherDirectory) {
    // One less than the script's SpaceNeeded=20, the closest value that must fail.
    free_k = 19;
    // The second welcome is cancelled, which ends the run as quit and not as failed.
    ui.welcome_answers = {target.string(), std::nullopt};
    EXPECT_EQ(run_install(env, ui), Outcome::quit);
    EXPECT_EQ(ui.events, (std::vector<std::string>{"welcome", "message 1003", "welcome"}));
    EXPECT_EQ(ui.texts[0], "Drive /test: contains 19K of free disk space.\nInstall requires a "
                           "minimum of 20K.\nPlease select another drive.");
    // The space is asked for the directory the user typed, although it does not exist yet; the
    // next check shows that the refusal came before anything was created.
    EXPECT_EQ(asked_space_for, target.string());
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(Run, ADirectoryThatCannotBeCreatedAsksForAnotherOne) {
    // A directory cannot be made below a plain file, so "plain/sub" fails whatever rights the test
    // runs with.
    write_text(root / "plain", "a file");
    ui.welcome_answers = {(root / "plain/sub").string(), target.string()};
    ASSERT_EQ(run_install(env, ui), Outcome::installed);
    // Stops here if no message came, since the checks below index texts[0] and events[1].
    ASSERT_GE(ui.texts.size(), 1u);
    EXPECT_EQ(ui.events[1], "message 1004");
    EXPECT_NE(ui.texts[0].find((root / "plain").string()), std::string::npos);
}

TEST_F(Run, CancelWhileCreatingDirectoriesReturnsToTheWelcome) {
    // With 0, the very first cancel_requested call already answers true, as 0 >= 0, and so does
    // each later one. The exact event list then shows that no message stands between the two
    // welcomes.
    ui.cancel_after = 0;
    ui.welcome_answers = {target.string(), std::nullopt};
    EXPECT_EQ(run_install(env, ui), Outcome::quit);
    EXPECT_EQ(ui.events, (std::vector<std::string>{"welcome", "welcome"}));
}

// Each failed expansion is reported, and nothing past the copy is written.
TEST_F(Run, AFailedExpansionIsReportedAndNoSettingOrGroupIsWritten) {
    struct Case {
        const char* name;
        // Runs after all the files are added and before the installation, so it damages a complete
        // distribution.
        std::function<void(DistFixture&, const fs::path&)> spoil;
        int message;
    };
    const Case cases[] = {
        {"truncated source",
         [](DistFixture& d, const fs::path&) {
             // Cutting 20 bytes off the end leaves the beginning intact, so the fault shows only
             // once the expansion runs out of input.
             const std::string packed = read_text(d.source / "pxmpu.s_");
             write_text(d.source / "pxmpu.s_", packed.substr(0, packed.size() - 20));
         },
         1022},
        {"corrupt source",
         [](DistFixture& d, const fs::path&) {
             std::string packed = read_text(d.source / "pxmpu.s_");
             // One byte changes and the length stays, so the file's size gives no hint of the
             // damage.
             packed[8] = 'Q';
             write_text(d.source / "pxmpu.s_", packed);
         },
         1022},
        {"destination that cannot be created",
         [](DistFixture& d, const fs::path&) {
             // A directory already has the driver's name, so no file can be created there.
             fs::create_directories(d.home / "system/pxmpu.so");
         },
         1012},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folders; otherwise the damage or the partly copied files of one
        // case would reach the next.
        DistFixture d;
        d.script(suite_script);
        d.add("virella", "v");
        d.add("pxmpu.so", std::string(3000, 'p'));
        d.add("MPlxDemo.INI", "s");
        d.add("demo.mid", "m");
        c.spoil(d, d.root);
        ScriptedUi u;
        u.welcome_answers.push_back((d.root / "v").string());
        // The same message must come twice: Retry repeats the expansion, which fails again as the
        // cause is still there, and Cancel leads to question 1005, answered Yes below.
        u.answers[c.message] = {Answer::retry, Answer::cancel};
        u.answers[1005] = {Answer::yes};
        EXPECT_EQ(run_install(d.env, u), Outcome::cancelled);
        EXPECT_EQ(
            std::count(u.events.begin(), u.events.end(), "message " + std::to_string(c.message)), 2)
            << "Retry tries once more, then Cancel";
        EXPECT_EQ(u.events.back(), "message 1006");
        // Settings and menu group come after the copy, so none of their files may exist. The demo
        // follows the driver in the script and must be missing too.
        EXPECT_FALSE(fs::exists(d.home / "WIN.INI"));
        EXPECT_FALSE(fs::exists(d.home / "SYSTEM.INI"));
        EXPECT_FALSE(fs::exists(d.root / "data"));
        EXPECT_FALSE(fs::exists(d.root / "v/demo.mid")) << "the copy stopped at the failure";
    }
}

TEST_F(Run, TheProgramStartsOnlyAfterTheUserAgreesWithItsArguments) {
    std::string s = suite_script;
    // Inserted before [Disks], the two keys become the end of [Application]. The quotes keep "demo
    // song.mid" one argument despite its space, and WinExecDir=1 makes the installation path the
    // working directory.
    s.insert(s.find("[Disks]"), "WinExecProg=virella \"demo song.mid\" --play\r\nWinExecDir=1\r\n");
    script(s);
    struct Case {
        Answer answer;
        bool starts, started_ok;
    };
    for (const Case& c : {Case{Answer::no, false, true}, Case{Answer::yes, true, true},
                          Case{Answer::yes, true, false}}) {
        ScriptedUi u;
        u.welcome_answers.push_back(target.string());
        u.answers[1024] = {c.answer};
        // All three runs install into the same target, so the second and third find the four files
        // of the first and may ask about each one. Yes four times lets them finish.
        u.answers[1017] = {Answer::yes, Answer::yes, Answer::yes, Answer::yes};
        // ScriptedUi records the program before it returns this result, so the expected command
        // line is the same whether the start succeeds or fails.
        u.start_succeeds = c.started_ok;
        ASSERT_EQ(run_install(env, u), Outcome::installed);
        EXPECT_TRUE(asked(u, 1024));
        if (c.starts)
            EXPECT_EQ(u.started,
                      (std::vector<std::string>{(target / "bin/virella").string(), "demo song.mid",
                                                "--play", target.string()}));
        else
            EXPECT_TRUE(u.started.empty());
        // Message 1025 reports a failed start, so it belongs to the third case alone; a refused
        // start is no failure.
        EXPECT_EQ(asked(u, 1025), c.starts && !c.started_ok);
    }
}

TEST_F(Run, AScriptThatCannotBeUsedEndsWithItsMessage) {
    struct Case {
        const char* name;
        std::function<void(DistFixture&, ScriptedUi&)> setup;
        int message;
        std::string text_part;
    };
    const Case cases[] = {
        {"no meter", [](DistFixture&, ScriptedUi& u) { u.meter_present = false; }, 1000,
         "libmeter.so"},
        {"no script", [](DistFixture& d, ScriptedUi&) { fs::remove(d.source / "INSTALL.INF"); },
         1002, "INSTALL.INF file cannot be found"},
        {"script too large",
         [](DistFixture& d, ScriptedUi&) {
             // The added line is a comment, so the script stays valid in form and only its size
             // can be the reason for refusal.
             d.script(suite_script + ";" + std::string(10240, 'x'));
         },
         1021, "larger than 10240 bytes"},
        {"path outside the tree",
         [](DistFixture& d, ScriptedUi&) {
             std::string s = suite_script;
             s.replace(s.find("2=bin"), 5, "2=../bin");
             d.script(s);
         },
         1020, "line 10: the directory \"../bin\" leaves the installation directory"},
    };
    for (const Case& c : cases) {
        DistFixture d;
        // No packed files are added, because each of these runs must end before it needs one.
        d.script(suite_script);
        ScriptedUi u;
        c.setup(d, u);
        EXPECT_EQ(run_install(d.env, u), Outcome::failed) << c.name;
        // The whole event list is compared: a single message and no welcome, so the user is never
        // asked for a directory when the script cannot be used.
        EXPECT_EQ(u.events, (std::vector<std::string>{"message " + std::to_string(c.message)}))
            << c.name;
        ASSERT_EQ(u.texts.size(), 1u);
        EXPECT_NE(u.texts[0].find(c.text_part), std::string::npos) << c.name << ": " << u.texts[0];
    }
}

} // namespace
} // namespace installer_test

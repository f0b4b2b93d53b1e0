// The script reader: sections, keys and fields as scripts write them, the directory marks, and
// every script that would install outside the tree, overflow a table or not fit a settings or
// menu file, refused with its line.
#include <core/paths.h>
#include <core/script.h>

#include <gtest/gtest.h>

namespace {

using namespace installer;

// A script around some lines, with the disk and directory every file below names.
std::string script_with(const std::string& body) {
    return "[Disks]\r\n1=Disk 1\r\n[Dirs]\r\n1=.\r\n" + body;
}

TEST(Script, ReadsEverySectionAsScriptsWriteThem) {
    // Gathers the liberties a script may take: a section name in lower case, blanks around names
    // and values, a unit after the number, a backslash as separator, fields beyond the last one
    // used, an unknown section, and text after [End]. The file line after [End] names disk 9 and
    // directory 9, which are not listed, so reading it would refuse the script.
    const std::string text = "; Virella distribution\r\n"
                             "[application]\r\n"
                             "  AppName = Virella 2.2 \t\r\n"
                             "DefDir=~/virella\r\n"
                             "SpaceNeeded=1234K\r\n"
                             "DefPMGroup=VIRELLA.GRP, Virella\r\n"
                             "WinExecProg=virella \"my song.mid\" --play\r\n"
                             "WinExecDir=2\r\n"
                             "[Disks]\r\n1 = Virella Disk 1\r\n2=Disk 2\r\n"
                             "[Dirs]\r\n1=.\r\n2=bin\r\n3=lib\\virella\r\n"
                             "[Files]\r\n"
                             "Sequencer, virella, 1, 2, 755, ignored\r\n"
                             "Driver,pxmpu.so,2,3\r\n"
                             "\r\n"
                             "[PM Info]\r\nvirella, Virella, virella, 3\r\nVIRELLA,Second\r\n"
                             "[WIN.INI Info]\r\nVirella, Version, 2.2, ignored\r\n"
                             "[SYSTEM.INI Info]\r\nVirella.MMSystem,Mapper,\r\n"
                             "[Other]\r\nthis = is ignored\r\n"
                             "[End]\r\n"
                             "[Files]\r\nafter the end, x, 9, 9\r\n";
    Script s;
    const ScriptResult r = parse_script(text, s);
    // Prints the line and the reason, since a refusal would make each check below fail without
    // saying why.
    ASSERT_EQ(r.status, ScriptStatus::ok) << r.line << ": " << r.reason;
    EXPECT_EQ(s.app_name, "Virella 2.2");
    EXPECT_EQ(s.default_dir, "~/virella");
    EXPECT_EQ(s.space_needed_k, 1234u);
    EXPECT_EQ(s.group_file, "VIRELLA.GRP");
    EXPECT_EQ(s.group_title, "Virella");
    // The quotes group "my song.mid" into one word and are not part of it.
    EXPECT_EQ(exec_words(s), (std::vector<std::string>{"virella", "my song.mid", "--play"}));
    EXPECT_EQ(s.exec_dir, 2);
    ASSERT_EQ(s.disks.size(), 2u);
    EXPECT_EQ(s.disks[0].label, "Virella Disk 1");
    ASSERT_EQ(s.files.size(), 2u) << "lines after [End] are not read";
    EXPECT_EQ(s.files[0].description, "Sequencer");
    // The mode is read as octal: 755 is 0755, not the decimal number. The driver gives no mode and
    // gets 0644.
    EXPECT_EQ(s.files[0].mode, 0755u);
    EXPECT_EQ(s.files[1].mode, 0644u);
    EXPECT_EQ(s.files[1].disk, 2);
    // The second item is written VIRELLA while the file is virella, so the match with the
    // installed files ignores case.
    ASSERT_EQ(s.items.size(), 2u);
    EXPECT_EQ(s.items[0].icon_file, "virella");
    EXPECT_EQ(s.items[0].icon_index, 3);
    ASSERT_EQ(s.win_ini.size(), 1u);
    EXPECT_EQ(s.win_ini[0].value, "2.2") << "the value ends at a further comma";
    ASSERT_EQ(s.system_ini.size(), 1u);
    // A comma with nothing after it gives an empty value, which is allowed; leaving out the comma
    // as well is refused, as a later test shows.
    EXPECT_EQ(s.system_ini[0].value, "");
}

TEST(Script, EndsAtTheEndOfTheTextWithoutEndAndTakesLineFeedsAlone) {
    Script s;
    // The last line has neither a line feed nor an [End] after it and must still count, which
    // gives two files.
    ASSERT_EQ(parse_script(script_with("[Files]\na, a.txt, 1, 1\nb, b.txt, 1, 1"), s).status,
              ScriptStatus::ok);
    EXPECT_EQ(s.files.size(), 2u);
}

TEST(Script, DirectoryMarksAndRepeatedNumbersResolve) {
    Script s;
    // A script of directories alone is valid. Number 5 is listed twice to show which entry counts.
    ASSERT_EQ(parse_script("[Dirs]\r\n1=.\r\n2=$\r\n3=#ignored\r\n4=x\r\n5=bin\r\n5=lib/virella\r\n"
                           "6=.hidden\r\n7=share\\virella\\songs\r\n",
                           s)
                  .status,
              ScriptStatus::ok);
    // In order: the installation path, the settings directory that '#' stands for, and the system
    // directory that '$' stands for.
    const Locations where{"/opt/v", "/home/u/.config/virella", "/home/u/.config/virella/system"};
    const std::pair<int, std::string> cases[] = {
        {1, "/opt/v"},
        {2, "/home/u/.config/virella/system"},
        {3, "/home/u/.config/virella"},
        {4, "/opt/v"},             // one character stands for the installation path
        {5, "/opt/v/lib/virella"}, // the last entry of a number wins
        {6, "/opt/v"},             // so does a path beginning with '.'
        {7, "/opt/v/share/virella/songs"},
        {8, ""}, // not listed
    };
    // Number 8 must give an empty path and not the installation path, so a caller can tell an
    // unlisted directory from a listed one.
    for (const auto& [number, path] : cases)
        EXPECT_EQ(resolve_dir(s, number, where), path) << number;
}

TEST(Script, PathsLeavingTheInstallationTreeAreRefused) {
    struct Case {
        const char* name;
        std::string body;
        int line;
        const char* reason;
    };
    // The directories use number 2, so they do not replace the valid entry 1. Levels are counted
    // along the path: "bin/../../etc" goes down one and up two, and so ends above the tree
    // although it starts inside. Both separators are tried, because a backslash is turned into a
    // slash on resolving.
    const Case cases[] = {
        {"absolute directory", "[Dirs]\r\n2=/etc\r\n", 6, "is not inside"},
        {"absolute with backslash", "[Dirs]\r\n2=\\windows\r\n", 6, "is not inside"},
        {"home directory", "[Dirs]\r\n2=~/elsewhere\r\n", 6, "is not inside"},
        {"drive", "[Dirs]\r\n2=C:\\WINDOWS\r\n", 6, "names a drive"},
        {"parent level", "[Dirs]\r\n2=bin/../../etc\r\n", 6, "leaves the installation"},
        {"parent level, backslash", "[Dirs]\r\n2=a\\..\\..\r\n", 6, "leaves the installation"},
        {"dot-dot first", "[Dirs]\r\n2=..\\bin\r\n", 6, "leaves the installation"},
        {"dot-dot alone", "[Dirs]\r\n2=..\r\n", 6, "leaves the installation"},
        {"empty directory", "[Dirs]\r\n2=\r\n", 6, "is empty"},
        {"separator in a file name", "[Files]\r\nx, ../passwd, 1, 1\r\n", 6, "separator"},
        {"backslash in a file name", "[Files]\r\nx, a\\b, 1, 1\r\n", 6, "separator"},
        {"dot-dot as a file name", "[Files]\r\nx, .., 1, 1\r\n", 6, "not a file name"},
        {"separator in a program item", "[Files]\r\nx,a,1,1\r\n[PM Info]\r\n/bin/sh, Shell\r\n", 8,
         "separator"},
        {"separator in an icon", "[Files]\r\nx,a,1,1\r\n[PM Info]\r\na, A, ../i.png\r\n", 8,
         "separator"},
        {"separator in the group file", "[Application]\r\nDefPMGroup=../x.grp, X\r\n", 6,
         "separator"},
    };
    for (const Case& c : cases) {
        Script s;
        const ScriptResult r = parse_script(script_with(c.body), s);
        EXPECT_EQ(r.status, ScriptStatus::refused) << c.name;
        EXPECT_EQ(r.line, c.line) << c.name;
        // Only a part of the reason is compared, so the wording may change around it, but the
        // right rule must have refused the script.
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.name << ": " << r.reason;
    }
}

// n lines made by line(i).
std::string lines(size_t n, const std::function<std::string(size_t)>& line) {
    // Each line ends in a line feed, so a body can be put straight after its section heading.
    std::string out;
    for (size_t i = 0; i < n; ++i) out += line(i) + "\n";
    return out;
}

TEST(Script, TablesPastTheirLimitAreRefusedNotCut) {
    // The names differ by their number, so the entries cannot be taken for repeats of one file;
    // the settings' keys below differ for the same reason.
    const auto file = [](size_t i) { return "f,f" + std::to_string(i) + ",1,1"; };
    const auto setting = [](size_t i) { return "S,k" + std::to_string(i) + ",v"; };
    struct Case {
        const char* name;
        size_t limit;
        // Holds everything the entries refer to, such as the disk and directory of a file.
        // Otherwise the script would be refused for a missing reference and not for the size of
        // its table.
        std::function<std::string(size_t)> body; // a script with n entries
    };
    const Case cases[] = {
        {"[Disks]", max_disks,
         [](size_t n) {
             return "[Disks]\n" + lines(n, [](size_t i) { return std::to_string(i) + "=d"; });
         }},
        {"[Dirs]", max_dirs,
         [](size_t n) {
             return "[Dirs]\n" + lines(n, [](size_t i) { return std::to_string(i) + "=d"; });
         }},
        {"[Files]", max_files,
         [&](size_t n) { return "[Disks]\n1=d\n[Dirs]\n1=.\n[Files]\n" + lines(n, file); }},
        {"[PM Info]", max_items,
         [](size_t n) {
             return "[Disks]\n1=d\n[Dirs]\n1=.\n[Files]\nf,f,1,1\n[PM Info]\n" +
                    lines(n, [](size_t) { return "f,F"; });
         }},
        {"[WIN.INI Info]", max_settings,
         [&](size_t n) { return "[WIN.INI Info]\n" + lines(n, setting); }},
        {"[SYSTEM.INI Info]", max_settings,
         [&](size_t n) { return "[SYSTEM.INI Info]\n" + lines(n, setting); }},
    };
    for (const Case& c : cases) {
        Script s;
        // Each table is tried on both sides of its limit: exactly full is accepted, one entry more
        // is refused. The reason must name the section, so that a limit of another table does not
        // pass for this one.
        EXPECT_EQ(parse_script(c.body(c.limit), s).status, ScriptStatus::ok) << c.name;
        const ScriptResult r = parse_script(c.body(c.limit + 1), s);
        EXPECT_EQ(r.status, ScriptStatus::refused) << c.name;
        EXPECT_NE(r.reason.find(std::string(c.name) + " has more than"), std::string::npos)
            << c.name << ": " << r.reason;
    }
}

TEST(Script, AScriptOverTheByteLimitIsRefusedWhole) {
    // The comment line is longer than needed and is cut so that the text has exactly
    // max_script_bytes. The cut falls among the x's, which leaves the sections whole.
    const std::string fits =
        script_with("[Files]\nf,f,1,1\n;" + std::string(10240, 'x')).substr(0, max_script_bytes);
    Script s;
    EXPECT_EQ(parse_script(fits, s).status, ScriptStatus::ok);
    // A single line feed more changes nothing in the content, so only the size can make the
    // difference, and the status is too_large, not refused.
    EXPECT_EQ(parse_script(fits + "\n", s).status, ScriptStatus::too_large);
}

TEST(Script, TextsThatDoNotFitTheirFieldOrFileAreRefused) {
    // One character past the limit of 49; the name of 40 and the title of 30 below exceed theirs
    // by one as well.
    const std::string long_desc(50, 'd');
    struct Case {
        const char* name;
        std::string body;
        const char* reason;
    };
    // The section and key cases would change meaning once written to a settings file: ']' ends a
    // section heading, '=' ends a key and ';' starts a comment. The item with a control character
    // names a file that is not installed either, so the expected reason also fixes that the
    // characters are checked first.
    const Case cases[] = {
        {"description over 49", "[Files]\r\n" + long_desc + ",f,1,1\r\n", "longer than 49"},
        {"application name over 39", "[Application]\r\nAppName=" + std::string(40, 'a') + "\r\n",
         "longer than 39"},
        {"title over 29", "[Files]\r\nd,f,1,1\r\n[PM Info]\r\nf," + std::string(30, 't') + "\r\n",
         "longer than 29"},
        {"control character", "[PM Info]\r\nf,T\x01itle\r\n", "control character"},
        {"section with a bracket", "[WIN.INI Info]\r\nA]B,k,v\r\n", "section"},
        {"key with '='", "[WIN.INI Info]\r\nS,k=x,v\r\n", "key"},
        {"key starting a comment", "[SYSTEM.INI Info]\r\nS,;k,v\r\n", "key"},
        {"setting without a value", "[WIN.INI Info]\r\nS,k\r\n", "needs a section"},
        {"file of three fields", "[Files]\r\nd,f,1\r\n", "needs a description"},
        {"mode not octal", "[Files]\r\nd,f,1,1,9\r\n", "octal"},
        {"file on an unlisted disk", "[Files]\r\nd,f,7,1\r\n", "no listed disk"},
        {"file in an unlisted directory", "[Files]\r\nd,f,1,7\r\n", "no listed directory"},
        {"item of no installed file", "[Files]\r\nd,f,1,1\r\n[PM Info]\r\ng,G\r\n",
         "not an installed file"},
        {"program of no installed file", "[Application]\r\nWinExecProg=sh -c x\r\n",
         "not an installed file"},
    };
    for (const Case& c : cases) {
        // A new Script for each case, so nothing read for one case can satisfy a reference in the
        // next.
        Script s;
        const ScriptResult r = parse_script(script_with(c.body), s);
        EXPECT_EQ(r.status, ScriptStatus::refused) << c.name;
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.name << ": " << r.reason;
    }
}

TEST(Script, EightBitScriptsAreReadAsLatin1) {
    Script s;
    // FC is u with diaeresis in Latin-1. In UTF-8 its upper two bits go into C3 and its lower six
    // into BC, so one byte becomes the two expected below.
    ASSERT_EQ(parse_script("[Application]\r\nAppName=Virella f\xFCr alle\r\n", s).status,
              ScriptStatus::ok);
    EXPECT_EQ(s.app_name, "Virella f\xC3\xBCr alle");
}

TEST(Paths, InstallationPathsAreMadeAbsoluteAndTidy) {
    // Replaces the HOME of the whole test process, so the expected paths do not depend on who runs
    // the test. It is not set back afterwards.
    setenv("HOME", "/home/user", 1);
    // "/opt/a/../b/./c" loses "a" together with the ".." after it, and the "." alone, which leaves
    // "/opt/b/c". At the root there is nothing to go up to, so "/.." stays "/".
    const std::pair<const char*, const char*> cases[] = {
        {"~/virella", "/home/user/virella"},
        {"~", "/home/user"},
        {"/opt//virella/", "/opt/virella"},
        {"/opt/a/../b/./c", "/opt/b/c"},
        {"/..", "/"},
    };
    for (const auto& [typed, full] : cases) EXPECT_EQ(qualify(typed), full) << typed;
    // For a relative path the test fixes only that the result starts at the root.
    EXPECT_EQ(qualify("rel").front(), '/');
}

} // namespace

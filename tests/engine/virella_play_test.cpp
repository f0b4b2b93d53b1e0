// `virella --play` as a user runs it: the built program, its arguments and exit codes, with the
// real service behind it and the MPU-401 model's wire in a capture file. Wrong arguments are
// refused with the usage before any manager is started; a file that does not open gives its
// message; a port the manager lacks, the manager's answer; a good file plays to its end.
#include "service_home.h"
#include "support.h"
#include "testing/tempo_song.h"

namespace virella::test {
namespace {

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args; // "SONG" stands for a playable file, "NONE" for a missing one
    int exit_code;
    std::string message; // the line of the standard error that says what is wrong
    bool usage;          // the usage text follows it
    bool service;        // a manager service was started
};
void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<ArgumentCase> argument_cases() {
    const std::string one_file = "virella: --play takes one song file or MIDI file";
    const std::string bad_port = "virella: --port takes an output port number from 0 to 15";
    return {
        {"NoFile", {"--play"}, 2, one_file, true, false},
        {"TwoFiles", {"--play", "SONG", "SONG"}, 2, one_file, true, false},
        {"PortPastTheLast", {"--play", "SONG", "--port", "16"}, 2, bad_port, true, false},
        {"PortNotANumber", {"--play", "SONG", "--port", "1x"}, 2, bad_port, true, false},
        {"PortWithoutNumber", {"--play", "SONG", "--port"}, 2, bad_port, true, false},
        {"UnknownOption",
         {"--play", "SONG", "--loud"},
         2,
         "virella: unknown option --loud",
         true,
         false},
        {"WithConvert",
         {"--play", "SONG", "--convert", "SONG", "out.mid"},
         2,
         "virella: --convert and --play do not go together",
         true,
         false},
        {"PortTheManagerLacks",
         {"--play", "SONG", "--port", "1"},
         2,
         "virella: --port 1: Out of Range.",
         false,
         true},
    };
}

class VirellaPlay : public ::testing::TestWithParam<ArgumentCase> {
  protected:
    // Runs the program with the arguments; its exit code.
    int run(const std::vector<std::string>& args, int timeout_ms = 30000) {
        std::vector<std::string> cmd = {bin_dir() + "/virella"};
        for (const std::string& a : args)
            cmd.push_back(a == "SONG" ? song_ : a == "NONE" ? env_.home + "/none.mid" : a);
        write_file(song_, tempo_song_file());
        Player player(cmd, env_.home + "/out.txt", env_.home + "/err.txt");
        const int code = player.wait(timeout_ms);
        EXPECT_TRUE(env_.wait_service_gone());
        return code;
    }
    std::string err() const { return read_text(env_.home + "/err.txt"); }
    // The line before the usage text, or the last line without it (the manager's start-up
    // steps come before it).
    std::string message_line() const {
        std::string e = err();
        const size_t usage = e.find("\nusage: ");
        e = e.substr(0, usage == std::string::npos ? e.size() : usage + 1);
        if (!e.empty() && e.back() == '\n') e.pop_back();
        return e.substr(e.rfind('\n') + 1);
    }

    ServiceHome env_;
    std::string song_ = env_.home + "/song.mid";
};

TEST_P(VirellaPlay, WrongArgumentsAreRefused) {
    const ArgumentCase& c = GetParam();
    EXPECT_EQ(run(c.args), c.exit_code) << err();
    EXPECT_EQ(message_line(), c.message) << err();
    EXPECT_EQ(err().find("\nusage: virella") != std::string::npos, c.usage) << err();
    EXPECT_EQ(env_.service_ran(), c.service);
    EXPECT_TRUE(env_.bytes().empty()) << "nothing of the song is sent";
}

INSTANTIATE_TEST_SUITE_P(Arguments, VirellaPlay, ::testing::ValuesIn(argument_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

class VirellaPlayRun : public VirellaPlay {};

TEST_F(VirellaPlayRun, FileThatDoesNotOpenGivesItsMessageWithoutAManager) {
    EXPECT_EQ(run({"--play", "NONE"}), 1) << err();
    EXPECT_EQ(message_line().rfind("virella: ", 0), 0u) << err();
    EXPECT_EQ(err().find("usage:"), std::string::npos) << err();
    EXPECT_FALSE(env_.service_ran());
}

TEST_F(VirellaPlayRun, SongPlaysToItsEndOnTheNamedPort) {
    EXPECT_EQ(run({"--play", "SONG", "--port", "0"}), 0) << err();
    EXPECT_TRUE(env_.service_ran());
    EXPECT_EQ(read_text(env_.home + "/out.txt"), "") << "messages and the position go to stderr";
    EXPECT_NE(err().find("  1:01:0"), std::string::npos) << err();
    std::vector<uint8_t> bytes;
    for (const platform::CapturedByte& b : env_.bytes()) bytes.push_back(b.byte);
    const std::vector<std::string> got = split_messages(bytes);
    const std::vector<PlannedEvent>& plan = tempo_song_plan();
    ASSERT_GT(got.size(), plan.size()) << hex(bytes);
    std::vector<std::string> want;
    for (const PlannedEvent& e : plan) want.push_back(hex(e.bytes));
    want.push_back("99 25 00"); // the click off at the stop
    EXPECT_EQ(std::vector<std::string>(got.end() - std::ptrdiff_t(want.size()), got.end()), want);
}

} // namespace
} // namespace virella::test

// The built program with a manager it cannot reach (its runtime directory cannot be used): the
// window, on Qt's offscreen platform where nobody can answer a box, writes the manager's message
// and ends with the code of a manager that could not be opened; `virella --play` likewise.
#include "engine/play.h"
#include "service_home.h"
#include "support.h"
#include "testing/tempo_song.h"

#include <cstdlib>
#include <fstream>
#include <optional>

namespace virella::test {
namespace {

// Sets an environment variable for the life of the object (the child inherits it).
class EnvVar {
  public:
    EnvVar(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

struct UnreachableCase {
    const char* name;
    std::vector<std::string> args; // "SONG" stands for a playable file
    int exit_code;
    std::string message; // a line the standard error must hold
};
void PrintTo(const UnreachableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnreachableManager : public ::testing::TestWithParam<UnreachableCase> {};

TEST_P(UnreachableManager, ProgramShowsTheManagersMessageAndEndsCleanly) {
    const UnreachableCase& c = GetParam();
    ServiceHome env;
    const std::string song = env.home + "/song.mid";
    write_file(song, tempo_song_file());
    // A runtime directory that is a plain file: no manager can be started or reached there.
    const std::string not_a_dir = env.base + "/not-a-directory";
    std::ofstream(not_a_dir) << "x";
    EnvVar runtime("XDG_RUNTIME_DIR", not_a_dir);
    EnvVar platform("QT_QPA_PLATFORM", "offscreen");
    EnvVar home("VIRELLA_HOME", env.home);

    std::vector<std::string> cmd = {bin_dir() + "/virella"};
    for (const std::string& a : c.args) cmd.push_back(a == "SONG" ? song : a);
    const std::string err_file = env.home + "/err.txt";
    Player program(cmd, env.home + "/out.txt", err_file);
    const int code = program.wait(30000);
    const std::string err = read_text(err_file);
    EXPECT_EQ(code, c.exit_code) << err;
    EXPECT_NE(err.find(c.message + "\n"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, UnreachableManager,
    ::testing::Values(
        UnreachableCase{"Window", {}, 3, "Virella: Can't setup your MIDI port."},
        UnreachableCase{"WindowWithSong", {"SONG"}, 3, "Virella: Can't setup your MIDI port."},
        UnreachableCase{
            "Play", {"--play", "SONG"}, play_no_manager, "virella: Can't setup your MIDI port."}),
    [](const ::testing::TestParamInfo<UnreachableCase>& info) { return info.param.name; });

} // namespace
} // namespace virella::test

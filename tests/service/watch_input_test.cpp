// pxctl watch-input as a user runs it: started, it prints what arrives at the JACK port until
// it is interrupted, and then ends cleanly.
#include "jack_input_fixture.h"
#include "midiplx/types.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>

extern char** environ;

namespace {

struct Line {
    long long time;
    int port;
    std::vector<int> bytes;
    bool operator==(const Line&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Line& l) {
    out << l.time << " " << l.port;
    for (int b : l.bytes) out << " " << std::hex << b << std::dec;
    return out;
}

// pxctl while the test runs: interrupted and reaped however the test ends.
struct Watcher {
    pid_t pid = -1;
    ~Watcher() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// The lines after the heading: time, port, bytes in hex.
std::vector<Line> printed(const std::string& log) {
    std::ifstream in(log);
    std::vector<Line> lines;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream words(text);
        Line l{};
        if (!(words >> l.time >> l.port)) continue;
        std::string w;
        while (words >> w) l.bytes.push_back(int(std::stoul(w, nullptr, 16)));
        lines.push_back(l);
    }
    return lines;
}

bool contains(const std::string& log, const std::string& text) {
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    return all.str().find(text) != std::string::npos;
}

class WatchInput : public JackInputService {
  protected:
    pid_t start_watch(const std::string& log) {
        const std::string path = std::string(VIRELLA_TEST_BIN_DIR) + "/pxctl";
        char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("watch-input"), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = -1;
        if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
};

TEST_F(WatchInput, PrintsWhatArrivesUntilInterrupted) {
    ASSERT_NO_FATAL_FAILURE(start({"midi-source"}));
    const std::string log = env_.home + "/watch.log";
    Watcher watcher{start_watch(log)};
    const pid_t pid = watcher.pid;
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(virella::test::wait_until([&] { return contains(log, "watching input (1 ports)"); },
                                          std::chrono::seconds(10)));
    // Stopped: messages carry the start position.
    ASSERT_TRUE(source_.send(0, "90 3c 64"));
    ASSERT_TRUE(source_.send(0, "f0 41 10 f7"));
    const std::vector<Line> stopped{
        {0, 0, {0x90, 0x3c, 0x64}}, {0, 0, {0xf0, 0x41, 0x10}}, {0, 0, {0xf7}}};
    EXPECT_TRUE(virella::test::wait_until([&] { return printed(log).size() >= stopped.size(); },
                                          std::chrono::seconds(5)));
    EXPECT_EQ(printed(log), stopped);
    // Running: the song's milliseconds when the message came.
    Program player;
    // With an output ring of its own: a timed client without one has nothing more to play, and
    // when no timed client has, the clock stops.
    ASSERT_GT(player.number("open " + std::to_string(CF_TICKTIME) + " 5 4096"), 0);
    ASSERT_EQ(player.command("start"), "1");
    ASSERT_TRUE(virella::test::wait_until(
        [&] {
            return player.number("info " + std::to_string(MS_RUNNING)) == 1 &&
                   player.number("info " + std::to_string(MS_MSECTIME)) > 100;
        },
        std::chrono::seconds(10)));
    const long long before = player.number("info " + std::to_string(MS_MSECTIME));
    ASSERT_TRUE(source_.send(0, "b0 07 64"));
    EXPECT_TRUE(virella::test::wait_until([&] { return printed(log).size() > stopped.size(); },
                                          std::chrono::seconds(5)));
    const long long after = player.number("info " + std::to_string(MS_MSECTIME));
    const std::vector<Line> lines = printed(log);
    ASSERT_EQ(lines.size(), stopped.size() + 1);
    EXPECT_EQ(lines.back().port, 0);
    EXPECT_EQ(lines.back().bytes, (std::vector<int>{0xb0, 0x07, 0x64}));
    EXPECT_GE(lines.back().time, before);
    EXPECT_LE(lines.back().time, after);
    player.command("stop");
    player.finish();
    // Interrupted, it closes its client and ends with success.
    kill(pid, SIGINT);
    const std::optional<int> status = virella::test::wait_child(pid, std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value());
    watcher.pid = -1;
    EXPECT_EQ(virella::test::exit_code(*status), 0);
}

} // namespace

// The headless player with the real service: `virella --play` (or the test's stand-in while the
// program lacks it) plays a Standard MIDI File through pxmpu.so into the MPU-401 model, whose
// wire ends in a capture file. Every captured byte is checked, in order, and each song byte's
// time against its due time at the file's tempo map.
#include "support.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace virella::test {
namespace {

namespace fs = std::filesystem;

// A private home (settings naming pxmpu.so, a machine whose MPU-401 streams to a capture file)
// and runtime directory, so that this test's service is its own.
struct ServiceHome {
    ServiceHome() {
        char pattern[] = "/tmp/engine-service-XXXXXX";
        base = mkdtemp(pattern);
        home = base + "/home";
        runtime = base + "/run";
        fs::create_directories(home);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("VIRELLA_HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        capture = home + "/capture.txt";
        std::ofstream(home + "/MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpu.so=2, 330, 0\n";
        std::ofstream(home + "/machine.ini")
            << "[Interface0]\nModel=MPU401\nBase=330\nIRQ=9\nOutput=capture:capture.txt\n";
    }
    ~ServiceHome() {
        wait_service_gone();
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    bool service_running() const {
        const int fd = open((runtime + "/virella/midiplx.lock").c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return false;
        const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
        close(fd);
        return held;
    }
    void wait_service_gone() const {
        for (int i = 0; i < 250 && service_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<platform::CapturedByte> bytes() const {
        std::vector<platform::CapturedByte> out;
        platform::Capture::read_file(capture, out);
        return out;
    }
    std::string base, home, runtime, capture;
};

// `virella --play` when the program has it, else the stand-in built beside these tests.
std::vector<std::string> player_command() {
    // The programs sit beside this test when the environment does not say where they are.
    const char* env = std::getenv("VIRELLA_BIN_DIR");
    const std::string bin =
        env && *env ? std::string(env) : fs::read_symlink("/proc/self/exe").parent_path().string();
    const std::string virella = bin + "/virella";
    if (access(virella.c_str(), X_OK) == 0) {
        const std::string probe = "\"" + virella + "\" --help 2>&1";
        if (FILE* p = popen(probe.c_str(), "r")) {
            std::string text;
            char buf[256];
            while (std::fgets(buf, sizeof buf, p)) text += buf;
            pclose(p);
            if (text.find("--play") != std::string::npos) return {virella, "--play"};
        }
    }
    return {bin + "/engine_play"};
}

class Player {
  public:
    Player(std::vector<std::string> args, const std::string& err_file) {
        std::vector<std::string> cmd = player_command();
        cmd.insert(cmd.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            std::vector<char*> argv;
            for (std::string& a : cmd) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    // The exit code, or -1 when the player did not end within timeout_ms (it is then killed).
    int wait(int timeout_ms) {
        for (int waited = 0; waited < timeout_ms; waited += 10) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        return -1;
    }
    void signal(int sig) { kill(pid_, sig); }

  private:
    pid_t pid_ = -1;
};

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file's events at division 96, tempo 120 from the start and 80 from beat 4.
struct Planned {
    uint32_t tick; // at 96 per quarter note
    int track;
    std::vector<uint8_t> bytes;
};
const std::vector<Planned>& plan() {
    static const std::vector<Planned> p = {
        {0, 0, {0x90, 0x3C, 0x64}},
        {0, 0, {0xC0, 0x05}},
        {48, 0, {0x80, 0x3C, 0x40}},
        {96, 0, {0xB0, 0x07, 0x50}},
        {100, 1, {0x91, 0x30, 0x40}},
        {144, 0, {0x90, 0x40, 0x50}},
        {192, 0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
        {240, 0, {0x80, 0x40, 0x00}},
        {384, 0, {0x99, 0x24, 0x64}},
        {432, 0, {0x89, 0x24, 0x00}},
        {480, 0, {0x90, 0x43, 0x60}},
        {500, 1, {0x81, 0x30, 0x00}},
        {576, 0, {0x80, 0x43, 0x00}},
    };
    return p;
}

double due_ms(uint32_t tick96) {
    const double beats = tick96 / 96.0;
    return beats <= 4 ? beats * 500.0 : 2000.0 + (beats - 4) * 750.0;
}

std::vector<uint8_t> plan_file() {
    std::vector<std::vector<SmfEvent>> tracks(3);
    tracks[0] = {{0, {0xFF, 0x51, 0x07, 0xA1, 0x20}}, {384, {0xFF, 0x51, 0x0B, 0x71, 0xB0}}};
    for (const Planned& e : plan()) tracks[size_t(e.track + 1)].push_back({e.tick, e.bytes});
    return smf_bytes(96, tracks);
}

constexpr double kTimerPeriodMs = 6.0;
constexpr double kSlackMs = 1.0;

TEST(Service, PlayedFileLeavesTheInterfaceByteForByteAtItsTempoMap) {
    ServiceHome env;
    const std::string song = env.home + "/song.mid";
    write_file(song, plan_file());
    Player player({song}, env.home + "/err.txt");
    ASSERT_EQ(player.wait(30000), 0) << read_text(env.home + "/err.txt");
    env.wait_service_gone();
    const std::vector<platform::CapturedByte> got = env.bytes();

    // Before the song: controllers reset on each channel of the one port, then the chase of
    // the program change at the start.
    std::vector<uint8_t> want;
    for (uint8_t ch = 0; ch < 16; ++ch)
        for (std::vector<uint8_t> m : std::vector<std::vector<uint8_t>>{{0xB0, 121, 0},
                                                                        {0xB0, 1, 0},
                                                                        {0xE0, 0, 64},
                                                                        {0xB0, 8, 64},
                                                                        {0xB0, 10, 64},
                                                                        {0xB0, 7, 127}}) {
            m[0] = uint8_t(m[0] | ch);
            want.insert(want.end(), m.begin(), m.end());
        }
    want.insert(want.end(), {0xC0, 0x05});
    const size_t song_start = want.size();
    std::vector<double> due;
    for (const Planned& e : plan()) {
        want.insert(want.end(), e.bytes.begin(), e.bytes.end());
        due.insert(due.end(), e.bytes.size(), due_ms(e.tick));
    }
    want.insert(want.end(), {0x99, 0x25, 0x00}); // the click off at the stop
    std::vector<uint8_t> bytes;
    for (const platform::CapturedByte& b : got) bytes.push_back(b.byte);
    ASSERT_EQ(hex(bytes), hex(want));

    // Each byte leaves at the first timer interrupt at or after its due time. The clock's
    // first interrupt, which sends the bytes due at tick 0, is one period into the song.
    const double start = double(got[song_start].time_ns) / 1e6 - kTimerPeriodMs;
    double worst = 0;
    for (size_t i = 0; i < due.size(); ++i) {
        const double late = double(got[song_start + i].time_ns) / 1e6 - start - due[i];
        worst = std::max(worst, std::abs(late));
        EXPECT_GE(late, -kSlackMs) << "song byte " << i << " " << hex({bytes[song_start + i]});
        EXPECT_LE(late, kTimerPeriodMs + kSlackMs)
            << "song byte " << i << " " << hex({bytes[song_start + i]});
    }
    RecordProperty("worst_ms", std::to_string(worst));
}

TEST(Service, InterruptedPlayEndsEverySoundingNote) {
    ServiceHome env;
    const std::string song = env.home + "/long.mid";
    write_file(song, smf_bytes(96, {{{0, {0xFF, 0x51, 0x07, 0xA1, 0x20}}},
                                    {{0, {0x90, 60, 100}},
                                     {0, {0x91, 64, 90}},
                                     {7680, {0x80, 60, 0}},
                                     {7680, {0x81, 64, 0}}}}));
    Player player({song, "--port", "0"}, env.home + "/err.txt");
    bool sounding = false;
    for (int i = 0; i < 1000 && !sounding; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::vector<platform::CapturedByte> b = env.bytes();
        for (size_t j = 0; j + 1 < b.size(); ++j)
            sounding = sounding || (b[j].byte == 0x91 && b[j + 1].byte == 64);
    }
    ASSERT_TRUE(sounding) << read_text(env.home + "/err.txt");
    player.signal(SIGINT);
    EXPECT_EQ(player.wait(10000), 130) << read_text(env.home + "/err.txt");
    env.wait_service_gone();
    std::vector<uint8_t> bytes;
    for (const platform::CapturedByte& b : env.bytes()) bytes.push_back(b.byte);
    const std::vector<std::string> m = split_messages(bytes);
    const std::vector<std::string> tail(m.end() - 5, m.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"99 25 00", "A0 3C 00", "90 3C 00", "A1 40 00",
                                              "91 40 00"}))
        << hex(bytes);
}

TEST(Service, FileThatDoesNotOpenGivesItsMessageAndExitCode) {
    ServiceHome env;
    Player player({env.home + "/nothing.mid"}, env.home + "/err.txt");
    EXPECT_EQ(player.wait(10000), 1);
    const std::string err = read_text(env.home + "/err.txt");
    EXPECT_EQ(err.rfind("virella: ", 0), 0u) << err;
    EXPECT_FALSE(env.service_running()) << "no manager is started for a file that does not open";
}

} // namespace
} // namespace virella::test

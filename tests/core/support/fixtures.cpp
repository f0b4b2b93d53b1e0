/*
 * Builds MIDI byte strings, a sample song and temporary files for tests, and runs child programs
 * while capturing their output. The byte helpers return plain vectors, so they nest: be32 supplies
 * the length inside chunk, and cat joins finished pieces into a whole file. run sends the child's
 * two output streams to files named through temp_path and reads them back once the child has
 * ended; have_program and python_with_mido are built on it and look just at the exit code. One
 * temporary directory, made on first use, serves the whole process.
 */
#include "fixtures.h"

#include "model/conductor_ops.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fixtures {

Bytes hex(const std::string& text) {
    Bytes out;
    // Holds the high digit until its partner arrives, -1 when none is waiting. Skipped characters
    // leave it alone, so "9 0" gives 0x90 just as "90" does, and a lone digit at the end of the
    // text is dropped.
    int nibble = -1;
    bool comment = false;
    for (char c : text) {
        if (c == '\n') comment = false;
        if (comment) continue;
        if (c == '#') {
            comment = true;
            continue;
        }
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        if (v < 0) continue;
        if (nibble < 0)
            nibble = v;
        else {
            out.push_back(uint8_t(nibble << 4 | v));
            nibble = -1;
        }
    }
    return out;
}

Bytes vlq(uint32_t v) {
    // Collected with the lowest seven bits first and reversed at the end, so the one byte with a
    // clear top bit comes last. 480 gives 60, then 83, and is returned as 83 60; zero still gives
    // one byte.
    Bytes rev{uint8_t(v & 0x7F)};
    while (v >>= 7) rev.push_back(uint8_t(0x80 | (v & 0x7F)));
    return Bytes(rev.rbegin(), rev.rend());
}

Bytes be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes mthd(uint16_t format, uint16_t ntracks, int16_t division) {
    // A negative division goes out as its two's-complement bits: int16_t(0xE250) becomes the bytes
    // E2 50.
    const uint16_t d = uint16_t(division);
    return {'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            uint8_t(format >> 8),
            uint8_t(format),
            uint8_t(ntracks >> 8),
            uint8_t(ntracks),
            uint8_t(d >> 8),
            uint8_t(d)};
}

Bytes chunk(const char* type, const Bytes& body) {
    // Takes exactly four characters, so type must have at least that many; the length that follows
    // counts the body alone, without these eight header bytes.
    Bytes out(type, type + 4);
    const Bytes len = be32(uint32_t(body.size()));
    out.insert(out.end(), len.begin(), len.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

virella::Song rich_song() {
    using namespace virella;
    Song s;
    auto& t1 = s.patinfo[0].events;
    bool ok = false;
    std::vector<uint8_t> sx(700);
    for (size_t i = 0; i < sx.size(); ++i) sx[i] = uint8_t(i % 128);
    Event sysex{SYSEX, 240, 0, 0, 0};
    // The handle must be set before the list below copies the event into the track.
    set_sysex_handle(sysex, s.sysex.create(sx, ok));
    t1 = {{0xC0, 0, 5, 0, 0},
          {0xB0, 0, 7, 100, 0},
          {0x90, 0, 60, 100, 0},
          {0x90, 120, 64, 90, 0},
          sysex,
          {0x80, 480, 60, 64, 0},
          {0x90, 480, 64, 0, 0},
          {0xE0, 600, 0, 80, 0},
          {0xD0, 700, 33, 0, 0},
          {0xA0, 710, 60, 20, 0},
          {DATA_END, 1920, 0, 0, 0}};
    auto& t3 = s.patinfo[2].events;
    t3 = {{0x99, 0, 36, 127, 0},
          {0x89, 60, 36, 0, 0},
          {0xB9, 960, 10, 30, 0},
          {DATA_END, 1920, 0, 0, 0}};
    std::strcpy(s.trkinfo[0].name, "Piano");
    std::strcpy(s.trkinfo[0].instrument, "Grand");
    std::strcpy(s.trkinfo[2].name, "Drums");
    set_tempo_at_zero(s, 100);
    s.songinfo.tempo = 100;
    // Two points one tick apart make a sudden change: 100 is held up to 959 and 140 starts at 960.
    s.conductor.insert(959, kTempo, 100);
    s.conductor.insert(960, kTempo, 140);
    add_meter(s, 3, 3, 4);
    s.bookmark_count = 1;
    std::strcpy(s.bookmarks[0].name, "Verse");
    s.bookmarks[0].time = 1920;
    std::strcpy(s.comments.data(), "A song with comments.");
    s.mtc_offset = {1, 2, 3, 4};
    return s;
}

// Returns a path and creates no file. The same name gives the same path for the life of the
// process, so a later use overwrites an earlier one.
std::string temp_path(const std::string& name) {
    static const std::filesystem::path dir = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "virella-core-XXXXXX").string();
        return std::filesystem::path(mkdtemp(tmpl.data()));
    }();
    return (dir / name).string();
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened reads as empty.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

static std::string slurp(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
    return s;
}

RunResult run(const std::vector<std::string>& argv) {
    RunResult r;
    const std::string out_path = temp_path("run.out"), err_path = temp_path("run.err");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Files instead of pipes let the child write any amount without blocking, and both streams can
    // be read one after the other.
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env_store;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
        env_store.push_back(v);
    }
    std::vector<char*> env, args;
    // Pointers are taken after env_store is complete, because a later push_back could move the
    // strings.
    for (std::string& v : env_store) env.push_back(v.data());
    env.push_back(nullptr);
    std::vector<std::string> argv_store = argv;
    for (std::string& a : argv_store) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), env.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Death by a signal is reported as a shell does it, so an abort (signal 6) gives 134. When
        // the program cannot be started, exit_code stays -1.
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&fa);
    const int of = ::open(out_path.c_str(), O_RDONLY), ef = ::open(err_path.c_str(), O_RDONLY);
    if (of >= 0) r.out = slurp(of), ::close(of);
    if (ef >= 0) r.err = slurp(ef), ::close(ef);
    return r;
}

bool have_program(const std::string& name) {
    return run({"sh", "-c", "command -v " + name + " >/dev/null"}).exit_code == 0;
}

std::string python_with_mido() {
    // The system interpreter is tried first, then whichever python3 the PATH finds; the first that
    // imports the module is returned.
    for (const char* py : {"/usr/bin/python3", "python3"})
        if (run({py, "-c", "import mido"}).exit_code == 0) return py;
    return "";
}

} // namespace fixtures

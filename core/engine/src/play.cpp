#include "engine/play.h"

#include "engine/engine.h"
#include "engine/midiplx_link.h"
#include "files/file_io.h"
#include "files/smf.h"
#include "files/songfile.h"
#include "midiplx/midiplx.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace virella {

namespace {

std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_stop_signal(int) {
    stop_requested.store(true);
}

// SIGINT and SIGTERM stop the run for as long as it plays; the previous handlers come back.
class StopSignals {
  public:
    StopSignals() {
        stop_requested.store(false);
        struct sigaction sa {};
        sa.sa_handler = on_stop_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &old_int_);
        sigaction(SIGTERM, &sa, &old_term_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGTERM, &old_term_, nullptr);
    }

  private:
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
};

// By its name, as --convert decides, or by its header when the name says nothing.
bool looks_like_midi_file(const std::string& path) {
    if (is_midi_file_name(path)) return true;
    char magic[4] = {};
    std::ifstream in(path, std::ios::binary);
    return in.read(magic, 4) && std::string(magic, 4) == "MThd";
}

class PlayerView : public EngineView {
  public:
    PlayerView(const Song& song, ManagerLink& link, const PlayOptions& options, std::ostream& err)
        : song_(song), link_(link), options_(options), err_(err),
          live_(&err == &std::cerr && isatty(STDERR_FILENO)) {}

    void show_message(EngineMsg msg) override {
        err_ << "virella: " << engine_message_text(msg) << '\n';
    }
    void beep() override { beeped = true; }
    void show_button(ShownButton b) override {
        if (b == button_stop) stopped = true;
    }
    void update(ViewUpdate v) override {
        if (v != ViewUpdate::transport) return;
        const uint32_t ticks = song_.song_position;
        if (options_.progress) options_.progress(ticks);
        if (options_.show_position) show_position(ticks);
    }
    void finish() {
        if (live_ && shown_) err_ << '\n';
    }

    bool stopped = false;
    bool beeped = false;

  private:
    void show_position(uint32_t ticks) {
        const Bbt b = ticks_to_bbt(song_.metermap, song_.songinfo.resolution, ticks);
        const uint32_t ms = uint32_t(link_.INFOMIDI(MS_MSECTIME));
        const uint32_t f = 30, frames = uint32_t(uint64_t(ms) * f / 1000);
        char line[64];
        if (b.bar >= 1000)
            std::snprintf(line, sizeof line, "888:88:888");
        else
            std::snprintf(line, sizeof line, "%3u:%02d:%03d", b.bar, int(b.beat), int(b.tick));
        char time[32];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d:%02d", int(frames / (f * 3600) % 24),
                      int(frames / (f * 60) % 60), int(frames / f % 60), int(frames % f));
        err_ << line << "  " << time << (live_ ? '\r' : '\n') << std::flush;
        shown_ = true;
    }

    const Song& song_;
    ManagerLink& link_;
    const PlayOptions& options_;
    std::ostream& err_;
    bool live_;
    bool shown_ = false;
};

bool read_song_for_play(Song& song, const std::string& path, std::ostream& err) {
    const FileResult r = looks_like_midi_file(path) ? import_smf_file(song, path, ImportOptions{})
                                                    : read_song_file(song, path);
    for (const Notice& n : r.notices) err << "virella: " << n.text << '\n';
    return r.ok;
}

// Waits on the notice queue and runs the frame timer until the clock has stopped. A stop asked
// for by a signal stops the clock; the manager then ends every sounding note.
int run_to_end(Engine& engine, ManagerLink& link, PlayerView& view) {
    bool stopping = false;
    uint32_t last_frame = link.now_ms(), stop_asked = 0;
    while (!view.stopped) {
        if (stop_requested.load() && !stopping) {
            stopping = true;
            stop_asked = link.now_ms();
            engine.stop();
        }
        // A manager that does not confirm the stop is not waited for without end.
        if (stopping && link.now_ms() - stop_asked > 3000) break;
        ManagerNotice n;
        const int r = link.next_notice(n, 100);
        if (r < 0) return play_no_manager;
        if (r > 0) engine.handle_notice(n);
        if (link.now_ms() - last_frame >= 100) {
            last_frame = link.now_ms();
            engine.frame_timer();
        }
    }
    return stopping ? play_interrupted : play_done;
}

// A manager of this run's own, whose built-in synthesizer renders into a WAV file: a private
// runtime directory makes the library start a new service, which inherits the file's name.
// Ends by waiting until that service has gone, so that the file is complete.
class PrivateManager {
  public:
    explicit PrivateManager(const std::string& wav) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/virella-play-XXXXXX";
        if (!mkdtemp(pattern.data())) return;
        dir_ = pattern;
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
        had_ = std::getenv("XDG_RUNTIME_DIR") != nullptr;
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        setenv("VIRELLA_SYNTH_WAVE", std::filesystem::absolute(wav).c_str(), 1);
    }
    ~PrivateManager() {
        if (dir_.empty()) return;
        wait_service_gone();
        unsetenv("VIRELLA_SYNTH_WAVE");
        if (had_)
            setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return !dir_.empty(); }
    // The service holds its lock file as long as it lives (and the WAV file is open).
    void wait_service_gone() {
        const std::string lock = dir_ + "/virella/midiplx.lock";
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end) {
            int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) return;
            bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
            close(fd);
            if (!held) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

  private:
    std::string dir_, saved_;
    bool had_ = false;
};

} // namespace

int play_song(const PlayOptions& options, ManagerLink& link, std::ostream& err) {
    StopSignals signals;
    {
        // A file that cannot be read is reported before the manager is started for it.
        Song probe;
        if (!read_song_for_play(probe, options.file, err)) return play_bad_file;
    }
    Song song;
    PlayerView view(song, link, options, err);
    Engine engine(song, link, view);
    if (engine.open_manager() != EngineMsg::none) {
        if (const char* why = MIDIMANAGERERROR(); *why) err << "virella: " << why << '\n';
        return play_no_manager;
    }
    // As the window starts: the song settings the manager holds are what the file's song
    // starts from (a file without a tempo plays at the manager's).
    start_song_from(song, engine.manager_defaults());
    {
        std::ostringstream again; // its notices were shown by the first reading
        if (!read_song_for_play(song, options.file, again)) {
            err << again.str();
            engine.close_manager();
            return play_bad_file;
        }
    }
    if (link.INFOMIDI(MS_OUTPORTCOUNT) <= 0) {
        err << "virella: no output port can take the song: the MIDI interface manager has "
               "none (set one up with pxports)\n";
        engine.close_manager();
        return play_no_port;
    }
    if (options.port >= 0) {
        if (options.port >= link.INFOMIDI(MS_OUTPORTCOUNT) || options.port > 255) {
            err << "virella: --port " << options.port << ": " << message_text(Msg::out_of_range)
                << '\n';
            return play_bad_port;
        }
        for (TrkInfo& t : song.trkinfo) t.port = uint8_t(options.port);
    }
    engine.begin_song(false);
    engine.set_ready(true);

    engine.set_position(0);
    engine.arm_run(false);
    if (!engine.start_playback()) {
        err << "virella: the clock did not start\n";
        return play_no_manager;
    }
    // A song with nothing to play stores no end-of-song marker: nothing would end the run.
    if (engine.run().song_done && !engine.end_marker_stored()) engine.stop();
    const int code = run_to_end(engine, link, view);
    view.finish();
    engine.close_manager();
    if (code == play_no_manager) err << "virella: the MIDI interface manager has gone\n";
    return code;
}

int play_song(const PlayOptions& options, std::ostream& err) {
    if (options.wav.empty()) {
        std::unique_ptr<ManagerLink> link = make_midiplx_link();
        return play_song(options, *link, err);
    }
    std::error_code ec;
    std::filesystem::remove(options.wav, ec);
    int code;
    {
        PrivateManager own(options.wav);
        if (!own.ok()) {
            err << "virella: cannot make a runtime directory for the manager\n";
            return play_no_manager;
        }
        std::unique_ptr<ManagerLink> link = make_midiplx_link();
        code = play_song(options, *link, err);
        link.reset();
    }
    if (code != play_done && code != play_interrupted) return code;
    if (std::filesystem::file_size(options.wav, ec) <= 44 || ec) {
        err << "virella: no port of the manager rendered the song into " << options.wav
            << " (the built-in synthesizer is not among its ports)\n";
        return play_no_port;
    }
    err << "virella: the song is in " << options.wav << '\n';
    return code;
}

} // namespace virella

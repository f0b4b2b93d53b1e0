// Opening and closing the manager: four rings, the tempo buffer and the two clients.
#include "engine/engine.h"

#include <cstring>

namespace virella {

namespace {
constexpr uint16_t kInRingSize = 800;
constexpr uint16_t kOutRingSize = 0x4000;
// Goes into the tempo buffer's header as its size. The block itself is allocated as
// sizeof(TempoBuffer), so raising this number alone gives no more memory.
constexpr uint16_t kTempoCapacity = 63700;
} // namespace

Engine::Engine(Song& song, ManagerLink& link, EngineView& view, EngineConfig config)
    : song_(song), link_(link), view_(view), config_(config) {
    // The handler captures this, so the engine must stay at its address until the destructor takes
    // the handler out.
    link_.set_sent_handler(config_.window,
                           [this](const ManagerNotice& n) { return handle_notice(n); });
}

Engine::~Engine() {
    close_manager();
    link_.set_sent_handler(config_.window, nullptr);
}

// Stops at the first failure and frees nothing itself: in and out keep what was allocated, and
// connect_manager releases it through undo_connection.
EngineMsg Engine::open_client(ManagerLink& link, const EngineConfig& config, int16_t flags,
                              RINGBUF*& in, RINGBUF*& out, int16_t& handle) {
    in = link.allocate_ring(kInRingSize);
    if (!in) return EngineMsg::alloc_in;
    out = link.allocate_ring(kOutRingSize);
    if (!out) return EngineMsg::alloc_out;
    if (!link.page_lock(in)) return EngineMsg::lock_in;
    if (!link.page_lock(out)) return EngineMsg::lock_out;
    handle = link.OPENMIDI(config.instance, config.window, flags, in, out);
    // A result below the base is no handle. It is set to 0 so that undo_connection does not try to
    // close it.
    if (handle < MIDIPLX_HANDLE_BASE) {
        handle = 0;
        return EngineMsg::setup_port;
    }
    return EngineMsg::none;
}

// Asks the manager for its settings and replaces unusable ones singly, so one bad value does not
// discard the others. The lead-in beats and the accent are taken as they come.
ManagerDefaults read_manager_defaults(ManagerLink& link) {
    ManagerDefaults d;
    d.tempo = uint16_t(link.INFOMIDI(MS_BPM));
    d.beats_per_bar = uint16_t(link.INFOMIDI(MS_BEATSPERBAR));
    d.ticks_per_beat = uint16_t(link.INFOMIDI(MS_TICKSPERBEAT));
    d.leadin_beats = uint16_t(link.INFOMIDI(MS_COUNTINBEATS));
    d.accent = uint16_t(link.INFOMIDI(MS_ACCENT));
    d.metro_sound = uint16_t(link.INFOMIDI(MS_METRODEVICE));
    // A value the song cannot hold keeps the built-in one: a beat of 1920 / ticks must be one
    // of the song's units, and the tempo within the controls' limits.
    const ManagerDefaults built_in;
    // 480 ticks pass: 1920 / 480 = 4, a power of two. 96 ticks fail: 1920 / 96 = 20, and 20 & 19
    // is 16, not 0. The limit of 32 makes 60 the smallest value accepted. Zero is tested first
    // because the divisions follow.
    const uint16_t t = d.ticks_per_beat;
    if (t == 0 || 1920 % t != 0 || 1920 / t > 32 || (1920 / t & (1920 / t - 1)) != 0)
        d.ticks_per_beat = built_in.ticks_per_beat;
    if (d.tempo < 1 || d.tempo > 300) d.tempo = built_in.tempo;
    if (d.beats_per_bar < 1 || d.beats_per_bar > 32) d.beats_per_bar = built_in.beats_per_bar;
    if (d.metro_sound != 1 && d.metro_sound != 2) d.metro_sound = built_in.metro_sound;
    return d;
}

void start_song_from(Song& song, const ManagerDefaults& defaults) {
    song.default_songinfo = make_default_songinfo(defaults);
    new_song(song);
    // Cleared last, so whatever new_song does to the flag, the fresh song starts as unchanged.
    song.changed = false;
}

ManagerConnection Engine::load_manager() {
    ManagerConnection c;
    if (open_) return c;
    if (link_.load_library())
        c.library_loaded = true;
    else
        c.msg = EngineMsg::open_library;
    return c;
}

// The manager calls of the opening, in the order of its steps; a failing step undoes what was
// done before it. Touches nothing of an engine.
void Engine::connect_manager(ManagerLink& link, const EngineConfig& config, ManagerConnection& c) {
    // A failed library load arrives here as a message and is passed on untouched to finish_open.
    if (c.msg != EngineMsg::none) return;
    c.msg = open_client(link, config, CF_TICKTIME, c.seq_in, c.seq_out, c.seq_client);
    if (c.msg == EngineMsg::none) c.thru = link.INFOMIDI(MS_THRU) != 0;
    if (c.msg == EngineMsg::none)
        c.msg = open_client(link, config, CF_IMMEDIATE, c.imm_in, c.imm_out, c.imm_client);
    if (c.msg == EngineMsg::none) {
        c.tempo = static_cast<TempoBuffer*>(link.allocate_block(sizeof(TempoBuffer)));
        if (!c.tempo)
            c.msg = EngineMsg::alloc_tempo;
        else if (!link.page_lock(c.tempo))
            c.msg = EngineMsg::lock_tempo;
    }
    // The defaults are read only once every step has succeeded. On failure msg and library_loaded
    // survive the undoing, because finish_open still has to report the one and act on the other.
    if (c.msg == EngineMsg::none)
        c.defaults = read_manager_defaults(link);
    else
        undo_connection(link, c);
}

// Works on a connection stopped at any step, since zero handles and null pointers are passed over.
// The clients are closed before their rings are freed, as the manager uses the rings while a
// client is open.
void Engine::undo_connection(ManagerLink& link, ManagerConnection& c) {
    for (int16_t* handle : {&c.seq_client, &c.imm_client}) {
        if (*handle) link.CLOSEMIDI(*handle);
        *handle = 0;
    }
    for (RINGBUF** ring : {&c.seq_in, &c.seq_out, &c.imm_in, &c.imm_out}) {
        if (!*ring) continue;
        link.page_unlock(*ring);
        link.free_block(*ring);
        *ring = nullptr;
    }
    if (c.tempo) {
        link.page_unlock(c.tempo);
        link.free_block(c.tempo);
        c.tempo = nullptr;
    }
}

// For a connection that will not go to finish_open: unlike undo_connection it also gives up the
// library, and it leaves c empty, so a second call finds nothing to release.
void Engine::give_back(ManagerLink& link, ManagerConnection& c) {
    undo_connection(link, c);
    if (c.library_loaded) link.free_library();
    c = ManagerConnection{};
}

// Moves a finished connection into the engine. If the engine is already open, c is left as it is
// and still belongs to the caller.
EngineMsg Engine::finish_open(ManagerConnection& c) {
    if (open_) return EngineMsg::none;
    if (c.msg != EngineMsg::none) {
        view_.show_message(c.msg);
        // Only the library is left to release here, since connect_manager has already undone its
        // own steps.
        if (c.library_loaded) link_.free_library();
        c.library_loaded = false;
        return c.msg;
    }
    library_loaded_ = c.library_loaded;
    seq_in_ = c.seq_in;
    seq_out_ = c.seq_out;
    imm_in_ = c.imm_in;
    imm_out_ = c.imm_out;
    seq_client_ = c.seq_client;
    imm_client_ = c.imm_client;
    tempo_ = c.tempo;
    defaults_ = c.defaults;
    song_.songinfo.echo = uint16_t(c.thru);
    c = ManagerConnection{}; // the engine owns all of it now
    // The size must follow the clearing, which would wipe it, and both come before attach, so the
    // conductor receives an empty buffer with its capacity set.
    std::memset(tempo_, 0, sizeof(TempoBuffer));
    tempo_->header.size = kTempoCapacity;
    song_.conductor.attach(tempo_);
    // Set last: the other methods return early while this is false, so none of them works on a
    // half-filled engine.
    open_ = true;
    return EngineMsg::none;
}

EngineMsg Engine::open_manager() {
    if (open_) return EngineMsg::none;
    ManagerConnection c = load_manager();
    connect_manager(link_, config_, c);
    return finish_open(c);
}

// Call it only after the clients are closed, since they were opened on these rings.
void Engine::free_blocks() {
    for (RINGBUF** ring : {&seq_in_, &seq_out_, &imm_in_, &imm_out_}) {
        if (!*ring) continue;
        link_.page_unlock(*ring);
        link_.free_block(*ring);
        *ring = nullptr;
    }
    if (tempo_) {
        // The song keeps its map: it moves back to private storage before the block goes.
        if (song_.conductor.buffer() == tempo_) song_.conductor.attach(nullptr);
        link_.page_unlock(tempo_);
        link_.free_block(tempo_);
        tempo_ = nullptr;
    }
}

// Also runs on an engine that never opened or is already closed, as the destructor may find it.
// The order matters: stop the clock, close the clients, free their memory, then let the library
// go.
void Engine::close_manager() {
    // Cleared before the clock test below, so that clock_running asks the manager instead of
    // answering from this flag.
    running_known_ = false;
    start_seen_ = false;
    // -1 stands for not yet asked; sync_mode and fast_forwarding query the manager again when they
    // find it.
    sync_mode_ = -1;
    fast_ = -1;
    if (open_ && clock_running()) link_.STOPMIDICLOCK();
    if (preview_sounding_) view_.kill_preview_timer();
    preview_sounding_ = false;
    start_pending_ = false;
    queued_.clear();
    queued_bytes_ = 0;
    for (int16_t* handle : {&seq_client_, &imm_client_}) {
        if (*handle) link_.CLOSEMIDI(*handle);
        *handle = 0;
    }
    // refresh_tempo_map hands the map over only while this is set, so a reopened manager gets no
    // refresh until ownership is set again.
    song_.tempo_map_owned = false;
    free_blocks();
    if (library_loaded_) link_.free_library();
    library_loaded_ = false;
    open_ = false;
}

// Only a running clock is remembered; without the flag, each call asks the manager.
bool Engine::clock_running() {
    if (open_ && running_known_) return true;
    return open_ && link_.INFOMIDI(MS_RUNNING) != 0;
}

int32_t Engine::sync_mode() {
    if (!open_) return 0;
    if (sync_mode_ < 0) sync_mode_ = link_.INFOMIDI(MS_SYNCMODE);
    return sync_mode_;
}

bool Engine::fast_forwarding() {
    if (!open_) return false;
    // Answers of 0 and 1 both count as normal speed, and only a higher one as fast forward. The
    // result is kept until fast_ is negative again.
    if (fast_ < 0) fast_ = link_.INFOMIDI(MS_FASTFORWARD) > 1 ? 1 : 0;
    return fast_ != 0;
}

// The manager's call is declared for a RINGBUF, so the tempo buffer goes through that pointer
// type.
bool Engine::set_tempo_map(TempoBuffer* buffer) {
    return link_.SETMIDITEMPOMAP(seq_client_, reinterpret_cast<RINGBUF*>(buffer)) != 0;
}

void Engine::release_tempo_map() {
    link_.SETMIDITEMPOMAP(seq_client_, nullptr);
}

void Engine::hand_over_tempo_map() {
    if (!open_) return;
    // The qualification is needed: the plain name would find this member, which takes no
    // arguments, and hide the free function.
    virella::hand_over_tempo_map(song_, *this);
}

void Engine::refresh_tempo_map() {
    if (open_ && song_.tempo_map_owned) hand_over_tempo_map();
}

} // namespace virella

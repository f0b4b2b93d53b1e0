// Opening and closing the manager: four rings, the tempo buffer and the two clients.
#include "engine/engine.h"

#include <cstring>

namespace virella {

namespace {
constexpr uint16_t kInRingSize = 800;
constexpr uint16_t kOutRingSize = 0x4000;
constexpr uint16_t kTempoCapacity = 63700;
} // namespace

Engine::Engine(Song& song, ManagerLink& link, EngineView& view, EngineConfig config)
    : song_(song), link_(link), view_(view), config_(config) {
    link_.set_sent_handler(config_.window,
                           [this](const ManagerNotice& n) { return handle_notice(n); });
}

Engine::~Engine() {
    close_manager();
    link_.set_sent_handler(config_.window, nullptr);
}

EngineMsg Engine::open_client(int16_t flags, RINGBUF*& in, RINGBUF*& out, int16_t& handle) {
    in = link_.allocate_ring(kInRingSize);
    if (!in) return EngineMsg::alloc_in;
    out = link_.allocate_ring(kOutRingSize);
    if (!out) return EngineMsg::alloc_out;
    if (!link_.page_lock(in)) return EngineMsg::lock_in;
    if (!link_.page_lock(out)) return EngineMsg::lock_out;
    handle = link_.OPENMIDI(config_.instance, config_.window, flags, in, out);
    if (handle < MIDIPLX_HANDLE_BASE) {
        handle = 0;
        return EngineMsg::setup_port;
    }
    return EngineMsg::none;
}

EngineMsg Engine::open_manager() {
    if (open_) return EngineMsg::none;
    EngineMsg msg = EngineMsg::none;
    if (!link_.load_library())
        msg = EngineMsg::open_library;
    else
        library_loaded_ = true;
    if (msg == EngineMsg::none) msg = open_client(CF_TICKTIME, seq_in_, seq_out_, seq_client_);
    if (msg == EngineMsg::none) song_.songinfo.echo = uint16_t(link_.INFOMIDI(MS_THRU) != 0);
    if (msg == EngineMsg::none) msg = open_client(CF_IMMEDIATE, imm_in_, imm_out_, imm_client_);
    if (msg == EngineMsg::none) {
        tempo_ = static_cast<TempoBuffer*>(link_.allocate_block(sizeof(TempoBuffer)));
        if (!tempo_)
            msg = EngineMsg::alloc_tempo;
        else if (!link_.page_lock(tempo_))
            msg = EngineMsg::lock_tempo;
    }
    if (msg != EngineMsg::none) {
        view_.show_message(msg);
        close_manager();
        return msg;
    }
    std::memset(tempo_, 0, sizeof(TempoBuffer));
    tempo_->header.size = kTempoCapacity;
    song_.conductor.attach(tempo_);
    open_ = true;
    return EngineMsg::none;
}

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

void Engine::close_manager() {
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
    song_.tempo_map_owned = false;
    free_blocks();
    if (library_loaded_) link_.free_library();
    library_loaded_ = false;
    open_ = false;
}

bool Engine::clock_running() {
    return open_ && link_.INFOMIDI(MS_RUNNING) != 0;
}

bool Engine::set_tempo_map(TempoBuffer* buffer) {
    return link_.SETMIDITEMPOMAP(seq_client_, reinterpret_cast<RINGBUF*>(buffer)) != 0;
}

void Engine::release_tempo_map() {
    link_.SETMIDITEMPOMAP(seq_client_, nullptr);
}

void Engine::hand_over_tempo_map() {
    if (!open_) return;
    virella::hand_over_tempo_map(song_, *this);
}

void Engine::refresh_tempo_map() {
    if (open_ && song_.tempo_map_owned) hand_over_tempo_map();
}

} // namespace virella

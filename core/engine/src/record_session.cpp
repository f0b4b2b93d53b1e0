// One take: starting it, gathering its events and tempo changes, and finishing it.
#include "editing/track_ops.h"
#include "engine/engine.h"
#include "engine/record.h"

#include <algorithm>

namespace virella {

RecordMsg Recorder::start(Engine& engine) {
    if (!engine.manager_open() || engine.clock_running() || song_.recording) return RecordMsg::none;
    // No current track: nothing to record into.
    if (song_.current_track < 0 || song_.current_track >= kTracks) return RecordMsg::none;
    const auto selected = std::count_if(song_.trkinfo.begin(), song_.trkinfo.end(),
                                        [](const TrkInfo& t) { return t.selected != 0; });
    RecordMsg failure = RecordMsg::none;
    if (selected > 1)
        failure = RecordMsg::one_track;
    else if (!buffer_.begin())
        failure = RecordMsg::out_of_memory;
    if (failure != RecordMsg::none) {
        host_.show_message(failure);
        return failure;
    }
    engine_ = &engine;
    song_.recording = true;
    record_track_ = song_.current_track;
    engine.set_record_track(record_track_);
    in_sysex_ = false;
    sysex_.reset();
    // Input that came before the take is skipped by moving the read index, the reader's own:
    // the write index belongs to the manager, which may be writing it now. The clock's start
    // skips again what came while the pre-playback setup left.
    engine.skip_input();
    engine.arm_run(true);
    engine.set_position(song_.song_position);
    if (!engine.start_playback()) {
        song_.recording = false;
        record_track_ = -1;
        engine.set_record_track(-1);
        buffer_.clear();
        tempo_active_ = false;
        tempos_.clear();
    }
    return RecordMsg::none;
}

bool Recorder::prepare_tempo() {
    tempos_.clear();
    tempo_active_ = false;
    if (!song_.songinfo.record_tempo || !song_.tempo_map_owned) return true;
    tempos_.reserve(kMaxTempoRecord);
    tempo_active_ = true;
    return true;
}

void Recorder::record_tempo(uint32_t time, uint16_t tempo) {
    if (!tempo_active_ || tempos_.size() >= size_t(kMaxTempoRecord)) return;
    tempos_.push_back(ConductorEvent{kTempo, time, tempo});
}

void Recorder::finish_tempo(bool keep) {
    if (!tempo_active_) return;
    if (keep && !tempos_.empty()) {
        for (const ConductorEvent& c : tempos_)
            if (!song_.conductor.insert(c.time, kTempo, c.value)) break;
        regenerate_tempo_ramps(song_.conductor, song_.songinfo.resolution);
    }
    tempos_.clear();
    tempo_active_ = false;
}

void Recorder::append(const Event& e) {
    if (song_.recording) buffer_.append(e);
}

void Recorder::end_sysex() {
    in_sysex_ = false;
    sysex_.reset();
}

void Recorder::input_message(uint8_t status, uint32_t time, uint8_t d1, uint8_t d2) {
    if (!song_.recording) return;
    end_sysex();
    if (status == SYSEX) {
        in_sysex_ = true;
        sysex_time_ = time;
        return;
    }
    // Only channel messages are events of a track: a system status (0xFC among them, the
    // track's end marker) must not enter the take.
    if (!is_channel_message(status)) return;
    if (song_.songinfo.chan_filter[status & 0x0F] == 0) return;
    buffer_.append(Event{status, time, d1, d2, 0});
}

void Recorder::input_data_byte(uint8_t byte) {
    if (!song_.recording || !in_sysex_) return;
    const bool first = !sysex_;
    if (first) sysex_ = std::make_unique<SysexTable::Builder>(song_.sysex);
    if (!sysex_->push(byte)) {
        if (first) sysex_->abandon();
        end_sysex();
        return;
    }
    if (!first) return;
    // The event is kept once its first block exists.
    Event e{SYSEX, sysex_time_, 0, 0, 0};
    set_sysex_handle(e, sysex_->finish());
    if (!buffer_.append(e)) {
        sysex_->abandon();
        end_sysex();
    }
}

void Recorder::release_chains(std::span<const Event> events) {
    for (const Event& e : events)
        if (e.status == SYSEX) song_.sysex.release(sysex_handle(e));
}

void Recorder::reposition() {
    if (engine_) engine_->set_position(song_.song_position);
}

void Recorder::end_take() {
    buffer_.clear();
    end_sysex();
    song_.recording = false;
    record_track_ = -1;
    if (engine_) engine_->set_record_track(-1);
    reposition();
}

void Recorder::discard() {
    release_chains(buffer_.events());
    end_take();
}

void Recorder::finish(bool manager_open, bool paused) {
    if (!manager_open || !song_.recording || paused) return;
    song_.recording = false;
    end_sysex();
    buffer_.close(song_.song_position);
    const bool played = buffer_.active() && buffer_.block(buffer_.first()).count >= 2;
    const bool kept = played && host_.ask_save_recording();
    if (kept)
        keep();
    else
        discard();
    finish_tempo(kept);
    host_.redraw_after_take();
}

} // namespace virella

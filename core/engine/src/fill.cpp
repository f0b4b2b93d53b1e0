// Fill: the 64 tracks merged in time order (lowest track first on equal times) into the
// sequencer client's output ring, as many events as fit.
#include "ring_io.h"
#include "walk.h"

#include <array>

namespace virella {

namespace {

enum class Stored { ok, full };

// Writes what still fits of a pending system-exclusive message: its data bytes, then the end
// record 0xF7, port, time 0 as one piece. True when the message is complete.
bool continue_sysex(const SysexTable& table, RINGBUF* ring, PendingSysex& sx) {
    while (sx.block != 0) {
        const SysexBlock* block = table.block(sx.block);
        if (!block) {
            sx.block = 0;
            break;
        }
        const uint16_t count = std::min<uint16_t>(block->count, 512);
        uint8_t chunk[512];
        size_t n = 0;
        const uint16_t room = ring_io::room(ring);
        uint16_t offset = sx.offset;
        for (; offset < count && n < room; ++offset)
            // A byte of 0x80 or above would read as the next record: it cannot be data.
            if (block->data[offset] < 0x80) chunk[n++] = block->data[offset];
        ring_io::put(ring, {chunk, n});
        sx.offset = offset;
        if (offset < count) return false;
        sx.block = block->next;
        sx.offset = 0;
    }
    const uint8_t end[6] = {0xF7, sx.port, 0, 0, 0, 0};
    return ring_io::put(ring, end);
}

} // namespace

void Engine::fill() {
    if (!open_) return;
    if (run_.sysex_pending) {
        if (!continue_sysex(song_.sysex, seq_out_, run_.sysex)) return;
        run_.sysex_pending = false;
    }
    if (playback_disabled_ || run_.song_done) return;
    const bool recording = song_.recording;
    const uint8_t solo = song_.solo_track;
    // Each track's next event and due time, read again only when its pointer moves; a track
    // that is done has no due time, so the scan is a plain minimum.
    constexpr uint64_t kNone = UINT64_MAX;
    std::array<const Event*, kTracks> next{};
    std::array<uint64_t, kTracks> due_at{};
    int counted = 0, not_loop = 0;
    auto refresh = [&](int t) {
        const Event& e = walk::event_at(song_, run_.play_ptr[size_t(t)]);
        const bool linear = song_.trkinfo[size_t(t)].mode == mode_linear;
        next[size_t(t)] = &e;
        due_at[size_t(t)] = uint32_t((linear ? 0 : run_.time_base[size_t(t)]) + e.time);
    };
    auto mark_done = [&](int t) {
        run_.track_done[size_t(t)] = true;
        due_at[size_t(t)] = kNone;
        --counted;
        if (song_.trkinfo[size_t(t)].mode != mode_loop) --not_loop;
    };
    for (int t = 0; t <= run_.last_play_track; ++t) {
        due_at[size_t(t)] = kNone;
        if (run_.track_done[size_t(t)]) continue;
        refresh(t);
        ++counted;
        if (song_.trkinfo[size_t(t)].mode != mode_loop) ++not_loop;
    }
    for (;;) {
        int pick = -1;
        uint64_t best = kNone;
        for (int t = 0; t <= run_.last_play_track; ++t)
            if (due_at[size_t(t)] < best) pick = t, best = due_at[size_t(t)];
        if (pick < 0 || counted == 0) {
            run_.song_done = true;
            return;
        }
        const uint32_t due = uint32_t(best);
        const size_t t = size_t(pick);
        TrkInfo& info = song_.trkinfo[t];
        PlayPointer& p = run_.play_ptr[t];
        const Event& event = *next[t];
        const bool last = counted == 1 && !recording;

        if (event.status == DATA_END) {
            bool again = false;
            if (info.mode == mode_loop) {
                if (info.play_status == play_status_play && run_.loop_started[t] &&
                    (not_loop > 0 || recording))
                    again = walk::next_loop(song_, pick, p, run_.time_base[t]);
                else if (last) {
                    const uint8_t end = DATA_END;
                    if (!link_.STOREMIDIOUT(seq_client_, &end, info.port, 1)) return;
                    run_.end_marker_stored = true;
                }
                if (again)
                    refresh(pick);
                else
                    mark_done(pick);
                continue;
            }
            if (info.mode == mode_link)
                again = walk::next_link(song_, info, p, run_.time_base[t], info.link_index);
            if (again) {
                refresh(pick);
            } else {
                // The marker that ends the song must not be lost to a full ring: when it does
                // not fit, the track stays on it and the next fill stores it.
                if (last) {
                    const uint8_t end = DATA_END;
                    if (!link_.STOREMIDIOUT(seq_client_, &end, info.port, 1)) return;
                    run_.end_marker_stored = true;
                }
                mark_done(pick);
            }
            continue;
        }

        bool send = solo == 0 || solo == pick + 1;
        if (send && recording && song_.songinfo.punch_enable && pick == record_track_ &&
            info.mode == mode_linear && is_note_on(event) && due >= song_.songinfo.punch_in &&
            due <= song_.songinfo.punch_out)
            send = false;
        if (send) {
            Event out = event;
            out.time = due;
            const uint8_t kind = out.status & 0xF0;
            if (kind == 0x80 || kind == 0x90) {
                const int key = int(out.data1) + info.pitch;
                if (key >= 0 && key <= 127) out.data1 = uint8_t(key);
            }
            if (info.channel != 0 && is_channel_message(out.status))
                out.status = uint8_t(kind | ((info.channel - 1) & 0x0F));
            if (info.mode == mode_loop) run_.loop_started[t] = true;
            if (out.status == SYSEX) {
                const uint8_t header[6] = {SYSEX,
                                           info.port,
                                           uint8_t(due),
                                           uint8_t(due >> 8),
                                           uint8_t(due >> 16),
                                           uint8_t(due >> 24)};
                if (!ring_io::put(seq_out_, header)) return;
                run_.sysex = PendingSysex{sysex_handle(event), 0, info.port};
                ++p.index;
                refresh(pick);
                if (!continue_sysex(song_.sysex, seq_out_, run_.sysex)) {
                    run_.sysex_pending = true;
                    return;
                }
                continue;
            }
            // Only channel messages have a record the manager can take; other statuses do not
            // come from the song model and are stepped over.
            if (is_channel_message(out.status) &&
                !link_.STOREMIDIOUT(seq_client_, reinterpret_cast<const uint8_t*>(&out), info.port,
                                    sizeof out))
                return;
        }
        ++p.index;
        refresh(pick);
    }
}

} // namespace virella

// Synchronisation from the sync port: MIDI clock, start, continue and stop, the song position
// pointer, and the external start they share with time code. Runs on a driver's receive path.
#include "state.h"

namespace midiplx {

namespace {
constexpr uint32_t ticks_per_clock = 20; // 24 clocks per 480-tick quarter note
} // namespace

// A start that another device asked for: the clients hear of it (posted, since this runs on
// the receive path), the clock is prepared as by STARTMIDICLOCK without its delay, and in
// internal mode it runs at once. In the external modes the first clock byte or the lock on
// time code sets it running.
bool ManagerState::external_start(bool from_zero) {
    if (from_zero) clock.zero_song();
    for (const Client& c : clients) {
        if (!c.open() || !c.timed() || !c.window) continue;
        const bool ms = !(c.flags & CF_TICKTIME) && (c.flags & CF_MSECTIME);
        host.post_message(c.window, PXM_CLOCKSTART, from_zero ? 1 : 0,
                          ms ? clock.song_ms() : clock.ticks());
    }
    post_setup(PXM_CLOCKSTART, from_zero ? 1 : 0, clock.song_ms());
    if (!prepare(from_zero)) return false;
    if (sync_mode == 0) {
        clock.clock_from_song();
        running = true;
    }
    return true;
}

void ManagerState::sync_realtime(uint8_t b) {
    if (sync_mode == 1) {
        if (b == 0xF8) {
            if (external_start_pending) {
                // The first clock after a start begins the song; it does not advance it.
                clock.clock_from_song();
                running = true;
                external_start_pending = false;
            } else if (running) {
                clock.add_ticks(ticks_per_clock);
            }
        } else if (b == 0xFA || b == 0xFB) {
            if (!running && external_start(b == 0xFA)) external_start_pending = true;
        } else if (b == 0xFC) {
            // A stop before the first clock ends the pending start, and the clients that
            // heard of the start hear of the stop.
            if (running || external_start_pending) stop_clock();
        }
        return;
    }
    if (!follow_start_stop) return;
    if ((b == 0xFA || b == 0xFB) && !running)
        external_start(b == 0xFA);
    else if (b == 0xFC && running)
        stop_clock();
}

void ManagerState::sync_message(InPortState& s) {
    if (s.status == 0xF2)
        song_position(uint32_t(s.data[1] & 0x7F) * 128 + (s.data[0] & 0x7F));
    else if (s.status == 0xF1)
        quarter_frame(s.data[0]);
}

// A song position pointer from the sync port moves the song without emptying the clients'
// timed output (while running, the note-offs queued there are still owed) and without sending
// a pointer of its own back out, which a device echoing it would return again and again.
void ManagerState::song_position(uint32_t beats16) {
    struct Saved {
        uint16_t read, write;
    };
    Saved saved[MIDIPLX_MAX_CLIENTS] = {};
    for (int i = 0; i < MIDIPLX_MAX_CLIENTS; ++i) {
        const Client& c = clients[i];
        if (c.open() && c.timed() && c.out.ring())
            saved[i] = {ring::load_read(c.out.ring()), ring::load_write(c.out.ring())};
    }
    const int16_t sending = send_clock;
    send_clock = 0;
    set_tick_position(beats16 * 120);
    send_clock = sending;
    if (!running) return; // stopped, the position empties the timed output as always
    for (int i = 0; i < MIDIPLX_MAX_CLIENTS; ++i) {
        const Client& c = clients[i];
        if (!c.open() || !c.timed() || !c.out.ring()) continue;
        ring::store_write(c.out.ring(), saved[i].write);
        ring::store_read(c.out.ring(), saved[i].read);
    }
}

} // namespace midiplx

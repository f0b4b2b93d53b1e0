// Following MIDI time code: the quarter-frame assembler, the offset where the song starts, the
// lock and its loss, and the drop-out check of the tick routine.
#include "state.h"

namespace midiplx {

namespace {

constexpr uint32_t dropout_ms = 500;
constexpr uint16_t waiting = 255; // a full time assembled, waiting to reach the offset

// Quarter frames from 0:0:0:0 to h:m:s:f at a frame rate; 29 is 30 drop-frame, which leaves
// out frames 0 and 1 of every minute but each tenth.
uint32_t quarter_frames(uint32_t rate, uint32_t h, uint32_t m, uint32_t s, uint32_t f) {
    const uint32_t t = 3600 * h + 60 * m + s;
    if (rate == 29) {
        const uint32_t minutes = 60 * h + m;
        return 4 * (30 * t + f - 2 * (minutes - minutes / 10));
    }
    return 4 * rate * t + 4 * f;
}

uint16_t next_of(uint16_t piece) {
    return uint16_t((piece + 0x10) & 0x70);
}

} // namespace

void ManagerState::clear_time_code() {
    mtc.locked = false;
    mtc.pieces = 0;
    mtc.position = 0;
    mtc.offset_qf = 0;
    mtc.deadline = 0;
}

void ManagerState::mtc_lose(bool stop, uint16_t notice, uint16_t code) {
    clear_time_code();
    if (stop) stop_clock();
    post_setup(notice, code, 0);
}

int32_t ManagerState::mtc_frames(bool raw) const {
    if (raw) return int32_t(mtc.position / 4);
    if (mtc.locked) return int32_t((mtc.position + mtc.offset_qf) / 4);
    return sync_mode == 2 ? int32_t(mtc.position / 4) : 0;
}

void ManagerState::quarter_frame(uint8_t d) {
    const int8_t dest = sync_port < MIDIPLX_MAX_PORTS ? ports.settings(sync_port).thru : -1;
    if (mtc_thru && dest >= 0) {
        // Sent at once: time code is worth nothing late.
        const uint8_t qf[2] = {0xF1, d};
        send_message(2, qf, dest);
    }
    mtc.deadline = clock.free_ms() + dropout_ms;
    mtc.position += 1;
    const uint16_t piece = d & 0x70;
    if (mtc.locked) {
        if (piece != mtc.next_piece) return mtc_lose(true, PXM_STATUS, PXST_MTCLOST);
        mtc.next_piece = next_of(mtc.next_piece);
        clock.set_song_ms(clamp_u32(double(mtc.position) * double(mtc.ms_per_qf)));
        return;
    }
    if (mtc.pieces == waiting) {
        if (piece != mtc.next_piece) return mtc_lose(false, PXM_STATUS, PXST_MTCLOST);
        if (mtc.position >= mtc.offset_qf && open_timed_clients() > 0) {
            // The cue stood ahead of the time code; the song starts where the time code is,
            // and the start notice and pointer tell that place, not the cue.
            const uint32_t at_ms =
                clamp_u32(double(mtc.position - mtc.offset_qf) * double(mtc.ms_per_qf));
            if (at_ms != clock.song_ms()) set_ms_position(at_ms);
            if (external_start(false)) {
                mtc.position -= mtc.offset_qf;
                running = true;
                mtc.locked = true;
                mtc.pieces = 0;
                start = StartPoint{clock.ticks(), clock.song_ms(), clock.song_ns()};
                post_setup(PXM_SYNCSTATUS, PXSYNC_LOCKED, 0);
            }
        } else if (frame_rate && mtc.position % frame_rate == 0) {
            post_setup(PXM_STATUS, PXST_QFCOUNT, mtc.position);
        }
        mtc.next_piece = next_of(mtc.next_piece);
        return;
    }
    mtc_piece(d);
}

void ManagerState::mtc_piece(uint8_t d) {
    const int n = (d >> 4) & 7;
    const uint8_t v = d & 0x0F;
    uint8_t* t = mtc.time; // hours, minutes, seconds, frames
    // Pieces 1..6 continue the run only when every piece before came in order.
    auto follow = [&](uint16_t before) {
        mtc.pieces = mtc.pieces == before ? uint16_t(before * 2 + 1) : 0;
    };
    switch (n) {
    case 0:
        t[3] = v;
        mtc.pieces = 1;
        mtc.position = 0;
        return;
    case 1:
        t[3] = uint8_t(t[3] + (v & 1) * 16);
        return follow(1);
    case 2:
        t[2] = v;
        return follow(3);
    case 3:
        t[2] = uint8_t(t[2] + (v & 3) * 16);
        return follow(7);
    case 4:
        t[1] = v;
        return follow(15);
    case 5:
        t[1] = uint8_t(t[1] + (v & 3) * 16);
        return follow(31);
    case 6:
        t[0] = v;
        return follow(63);
    default:
        break;
    }
    t[0] = uint8_t(t[0] + (v & 1) * 16);
    static constexpr uint16_t rates[4] = {24, 25, 29, 30};
    frame_rate = rates[(v >> 1) & 3];
    if (preroll) lookahead_qf = uint32_t(preroll) * frame_rate * 4u;
    mtc.locked = false;
    mtc.ms_per_qf = frame_rate == 29 ? 8.341668f : 1000.0f / float(frame_rate * 4);
    // The time is that of piece 0, two frames ago.
    mtc.position = quarter_frames(frame_rate, t[0], t[1], t[2], t[3] + 2u);
    mtc.offset_qf = quarter_frames(frame_rate, offset[0], offset[1], offset[2], offset[3]);
    mtc.next_piece = 0;
    if (mtc.pieces != 127) {
        mtc.pieces = 0;
        return;
    }
    mtc.pieces = waiting;
    // Cue the song a little ahead of where the time code is, so that it is ready at the lock.
    const uint32_t ahead = mtc.position + lookahead_qf;
    set_ms_position(ahead > mtc.offset_qf
                        ? clamp_u32(double(ahead - mtc.offset_qf) * double(mtc.ms_per_qf))
                        : 0);
    mtc.deadline = clock.free_ms() + dropout_ms;
}

// The tick routine's check: time code that stops for the drop-out time while locked or
// waiting ends the lock, and the clock stops. The JACK transport is looked at first.
void ManagerState::sync_tick() {
    transport_tick(*this);
    if (sync_mode != 2 || !(mtc.locked || mtc.pieces == waiting) || !mtc.dropout_check) return;
    if (clock.free_ms() < mtc.deadline) return;
    mtc_lose(mtc.locked, PXM_SYNCSTATUS, PXSYNC_LOST);
}

} // namespace midiplx

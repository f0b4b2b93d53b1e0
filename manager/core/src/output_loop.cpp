// The tick routine's output loop: each pass plays the metronome, the thru ring and one record
// from each client's ring, until a pass finds nothing more to send.
#include "state.h"

#include <array>

namespace midiplx {

namespace {
constexpr int max_loop_passes = 4096; // bounds one interrupt's work however fast clients write
} // namespace

void ManagerState::output_loop() {
    // A ring that gave nothing (its next record not due, not yet all written, or the end of its
    // data) gives nothing again while song time stands where it was: the passes after skip it
    // instead of reading its header again. A new position clears that.
    std::array<Take, MIDIPLX_MAX_CLIENTS> last;
    last.fill(Take::sent);
    uint32_t seen_ticks = clock.ticks(), seen_ms = clock.song_ms();
    for (int pass = 0; pass < max_loop_passes; ++pass) {
        bool work = false;
        metronome_step();
        while (take_record(thru.view(), CF_IMMEDIATE) == Take::sent) work = true;
        if (running && !cue.counting_in) {
            apply_due_tempo_entries();
            if (clock.ticks() != seen_ticks || clock.song_ms() != seen_ms) {
                last.fill(Take::sent);
                seen_ticks = clock.ticks();
                seen_ms = clock.song_ms();
            }
            bool all_done = true;
            for (int slot = 0; slot < MIDIPLX_MAX_CLIENTS; ++slot) {
                Client& c = clients[slot];
                if (!c.open()) continue;
                Take& t = last[size_t(slot)];
                if (t == Take::sent) t = take_record(c.out, c.flags, &c);
                if (!c.timed()) continue;
                if (t == Take::failed) return;
                if (t == Take::sent) work = true;
                if (t != Take::end) all_done = false;
            }
            if (all_done) stop_clock();
        } else {
            for (Client& c : clients) {
                if (!c.open() || !(c.flags & (CF_IMMEDIATE | CF_SYSEXONLY))) continue;
                int sent = 0;
                while (sent < max_loop_passes && take_record(c.out, c.flags, &c) == Take::sent)
                    ++sent;
                if (sent) work = true;
            }
        }
        if (!work) return;
    }
}

} // namespace midiplx

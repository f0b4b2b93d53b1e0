// The tick routine's output loop: each pass plays the metronome, the thru ring and one record
// from each client's ring, until a pass finds nothing more to send.
#include "state.h"

#include <array>

namespace midiplx {

namespace {
constexpr int max_loop_passes = 4096; // bounds one interrupt's work however fast clients write
} // namespace

void ManagerState::output_loop() {
    // The open clients, gathered once: the passes visit only them. A ring that gave nothing
    // (its next record not due, not yet all written, or the end of its data) gives nothing
    // again while song time stands where it was, so the passes after skip it instead of reading
    // its header again; a new position clears that.
    struct Open {
        Client* client;
        Take last;
    };
    std::array<Open, MIDIPLX_MAX_CLIENTS> open;
    int count = 0;
    for (Client& c : clients)
        if (c.open()) open[size_t(count++)] = Open{&c, Take::sent};
    uint32_t seen_ticks = clock.ticks(), seen_ms = clock.song_ms();
    for (int pass = 0; pass < max_loop_passes; ++pass) {
        bool work = false;
        metronome_step();
        while (take_record(thru.view(), CF_IMMEDIATE) == Take::sent) work = true;
        if (running && !cue.counting_in) {
            apply_due_tempo_entries();
            if (clock.ticks() != seen_ticks || clock.song_ms() != seen_ms) {
                for (int k = 0; k < count; ++k) open[size_t(k)].last = Take::sent;
                seen_ticks = clock.ticks();
                seen_ms = clock.song_ms();
            }
            bool all_done = true;
            for (int k = 0; k < count; ++k) {
                Open& o = open[size_t(k)];
                Client& c = *o.client;
                if (!c.open()) continue;
                if (o.last == Take::sent) o.last = take_record(c.out, c.flags, &c);
                if (!c.timed()) continue;
                if (o.last == Take::failed) return;
                if (o.last == Take::sent) work = true;
                if (o.last != Take::end) all_done = false;
            }
            if (all_done) stop_clock();
        } else {
            for (int k = 0; k < count; ++k) {
                Client& c = *open[size_t(k)].client;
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

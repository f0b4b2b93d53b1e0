// When the tick routine next has something to do. The timer sleeps until then instead of waking
// every period: with the clock stopped until a call or an input needs it (or an immediate
// client's ring is to be looked at), while it runs until the next record, click, clock byte,
// tempo entry or time notice falls due. Wake-ups closer together than the coalescing time are
// merged; the tick then serves each period it slept through with that period's own moment.
#include "state.h"

#include "layouts/conductor.h"
#include "platform/clock.h"
#include "platform/pit.h"

#include <algorithm>

namespace midiplx {

namespace {

constexpr uint64_t forever = UINT64_MAX;
// A ring that is empty may be stored into at any moment by its program, which tells nobody:
// it is looked at this often.
constexpr uint64_t ring_poll_ns = 20 * ns_per_ms;
// While the clock runs the tick comes at least this often, so that a stall of the machine
// is told from a planned sleep.
constexpr uint64_t max_running_sleep_ns = 100 * ns_per_ms;
constexpr uint32_t clock_ticks = 20;

// What a ring's first record asks for.
enum class Head { empty, now, end, at };

struct RingHead {
    Head kind = Head::empty;
    uint32_t due = 0; // Head::at: the record's time
};

RingHead peek_head(const RingView& view, bool timed) {
    if (!view) return {Head::end};
    const RingSnap s = view.snapshot();
    if (!s.ok) return {Head::end};
    if (s.read >= s.size) return {Head::now}; // the tick resets it
    if (s.read == s.write) return {Head::empty};
    const uint8_t b = s.data[s.read];
    if (b == MIDIPLX_DATA_END) return {Head::end};
    if (!timed || b < 0x80) return {Head::now};
    if (ring::used(s.size, s.write, s.read) < 6) return {Head::empty}; // not all published
    uint32_t due = 0;
    uint16_t i = ring::advance(ring::advance(s.read, s.size), s.size);
    for (int k = 0; k < 4; ++k, i = ring::advance(i, s.size)) due |= uint32_t(s.data[i]) << (8 * k);
    return {Head::at, due};
}

// The tick of the tempo map's next entry, or none.
bool next_tempo_tick(const TempoMap& map, uint32_t& tick) {
    TempoEntry e{};
    if (!map.entry(map.read(), e)) return false;
    tick = e.time;
    return true;
}

} // namespace

// The machine time at which song time t is reached: the end of the period that takes the song
// clock to t or past it (0 when it already has).
uint64_t ManagerState::song_time_due(uint64_t t) const {
    if (t <= clock.song_ns()) return 0;
    const uint64_t per_period = clock.period_ns() * clock.multiplier();
    const uint64_t periods = (t - clock.song_ns() + per_period - 1) / per_period;
    return clock.moment(clock.served() + periods);
}

uint64_t ManagerState::due_moment(uint8_t flags, uint32_t due) const {
    if (!running || cue.counting_in || sync_mode != 0 || !timer_installed || clock.served() == 0)
        return platform::moment_ns();
    const uint64_t song_due =
        (flags & CF_TICKTIME) ? clock.segment().ns_of(due) : uint64_t(due) * ns_per_ms;
    const uint64_t served = clock.served_moment();
    const uint64_t earliest = clock.moment(clock.served() - 1); // a record that came late
    if (song_due >= clock.song_ns()) return served;
    // Song time runs `multiplier` times as fast as the machine's while fast-forwarding.
    const uint64_t back = (clock.song_ns() - song_due) / clock.multiplier();
    return back >= served - earliest ? earliest : served - back;
}

uint64_t ManagerState::tick_due(uint32_t tick) const {
    return tick <= clock.ticks() ? 0 : song_time_due(clock.segment().ns_of(tick));
}

uint64_t ManagerState::next_due_ns() const {
    // External time, a count-in and a start's wait need every period.
    if (sync_mode != 0 || cue.counting_in || external_start_pending || start_waiting) return 0;
    // Following or leading the JACK transport is a look at it every period, stopped or not.
    if (transport.usable()) return 0;
    if (peek_head(thru.view(), false).kind == Head::now) return 0;
    uint64_t due = forever;
    bool poll = false;
    auto take = [&](uint64_t t) { due = std::min(due, t); };
    for (const Client& c : clients) {
        if (!c.open()) continue;
        // Stopped, only immediate and system-exclusive clients are drained.
        if (!running && !(c.flags & (CF_IMMEDIATE | CF_SYSEXONLY))) continue;
        const RingHead h = peek_head(c.out, c.timed());
        if (h.kind == Head::now) return 0;
        if (h.kind == Head::empty) poll = true;
        if (h.kind != Head::at) continue;
        const bool ticks = (c.flags & CF_TICKTIME) != 0;
        if (!running) {
            // Song time stands still: what is not due now is not due before a call starts it.
            if (h.due <= (ticks ? clock.ticks() : clock.song_ms())) return 0;
            continue;
        }
        take(ticks ? tick_due(h.due) : song_time_due(uint64_t(h.due) * ns_per_ms));
    }
    if (running) {
        take(song_time_due((uint64_t(cue.next_status_time) + 1) * ns_per_ms));
        if (send_clock) take(tick_due(cue.next_clock_tick));
        if (metronome) take(std::min(tick_due(cue.next_beat), tick_due(cue.click_off_time)));
        uint32_t tempo_tick = 0;
        if (next_tempo_tick(tempo, tempo_tick)) take(tick_due(tempo_tick));
    }
    const uint64_t last = clock.served_moment();
    if (poll) take(last + ring_poll_ns);
    if (running) take(last + max_running_sleep_ns);
    return due;
}

// Tells the timer when it is next needed. Close wake-ups merge: never sooner than the
// coalescing time after the period just served, unless that is a period away anyway.
void ManagerState::defer_timer() {
    if (timer_installed) defer_timer(next_due_ns());
}

void ManagerState::defer_timer(uint64_t due) {
    if (!timer_installed) return;
    if (due != 0 && due != forever)
        due = std::max(due, clock.served_moment() + platform::timer_coalescing_ns);
    // A planned sleep is time that passes, not a stall (forever: the clock is stopped).
    clock.plan(due);
    if (use_multimedia) {
        if (mm.defer_event && mm_event) mm.defer_event(mm_event, due);
    } else if (hooked) {
        platform::pit_channel0_defer(due);
    }
}

CallGuard::CallGuard() {
    if (ManagerState* m = active_manager()) m->catch_up();
}

CallGuard::~CallGuard() {
    if (ManagerState* m = active_manager()) m->defer_timer();
}

} // namespace midiplx

// The settings block: INFOMIDI's readings, SETFLAGSMIDI's stores and their notices, the two
// settings that reach the sync port's driver, and the timer settings read at start-up.
#include "state.h"

#include "platform/profile.h"

namespace midiplx {

namespace {
constexpr uint8_t mask_all = CF_TICKTIME | CF_MSECTIME | CF_IMMEDIATE | CF_SYSEXONLY;
} // namespace

// Flags come back as the number last stored, not reduced to 0 or 1; only the running state is. An
// unknown selector gives 0, which a caller can't tell from a setting that is 0.
int32_t ManagerState::info(int16_t selector) {
    auto flag = [](int16_t v) { return int32_t(v); };
    switch (selector) {
    case MS_INPORTCOUNT:
        return ports.in_count();
    case MS_OUTPORTCOUNT:
        return ports.out_count();
    case MS_MSECTIME:
        return int32_t(clock.song_ms());
    case MS_SYNCMODE:
        return sync_mode;
    case MS_SYNCPORT:
        return sync_port;
    case MS_THRU:
        return flag(thru_on);
    case MS_TICKTIME:
        return int32_t(clock.ticks());
    case MS_RUNNING:
        return running ? 1 : 0;
    case MS_BPM:
        return clock.bpm();
    case MS_BEATSPERBAR:
        return beats_per_bar;
    case MS_METRONOME:
        return flag(metronome);
    case MS_SENDCLOCK:
        return flag(send_clock);
    case MS_FOLLOWSTARTSTOP:
        return flag(follow_start_stop);
    case MS_METROCHANNEL:
        return metro_channel;
    case MS_METRONOTE:
        return metro_note;
    case MS_METROVELOCITY:
        return metro_velocity;
    case MS_ACCENTNOTE:
        return accent_note;
    case MS_ACCENTVELOCITY:
        return accent_velocity;
    case MS_ACCENT:
        return flag(accent);
    case MS_MTCTHRU:
        return flag(mtc_thru);
    case MS_FRAMERATE:
        return frame_rate;
    case MS_PREROLL:
        return preroll;
    case MS_OFFSETHOURS:
    case MS_OFFSETMINUTES:
    case MS_OFFSETSECONDS:
    case MS_OFFSETFRAMES:
        // The subtraction needs the four offset selectors to be consecutive with hours first,
        // giving indexes 0 to 3.
        return offset[selector - MS_OFFSETHOURS];
    case MS_METROPORT:
        return metro_port;
    case MS_COUNTIN:
        return flag(count_in);
    case MS_COUNTINBEATS:
        // Undoes the extra beat added when the setting is stored: at 120 ticks per beat a length
        // of 360 reads as 360 / 120 - 1 = 2. The length 0 left by start-up reads as -1, and a beat
        // of 0 ticks skips the division.
        return clock.ticks_per_beat() ? int32_t(count_in_length / clock.ticks_per_beat()) - 1 : 0;
    case MS_METROLENGTH:
        return metro_length;
    case MS_FFMULTIPLIER:
        return int32_t(ff_multiplier);
    case MS_FASTFORWARD:
    case MS_NORMALSPEED:
        // Both selectors read the multiplier in force, while MS_FFMULTIPLIER reads the one kept
        // for the next fast forward.
        return int32_t(clock.multiplier());
    case MS_TICKSPERBEAT:
        return clock.ticks_per_beat();
    case MS_METRODEVICE:
        return flag(metro_device);
    case MS_CLIENTCOUNT:
        return clients.count();
    case MS_LASTERROR:
        return flag(last_error);
    case MS_MTCFRAMES:
        return mtc_frames(false);
    case MS_MTCRAWFRAMES:
        return mtc_frames(true);
    case MS_RESETONSTOP:
        return flag(reset_on_stop);
    case MS_TEMPOMAP:
        return tempo.buffer() ? int32_t(host.buffer_token(tempo.buffer())) : 0;
    case MS_VERSION:
        // Major sits in the low 16 bits and minor above them, so 2 and 1 would read as 2 + 65536 =
        // 65538.
        return MIDIPLX_VERSION_MAJOR | (MIDIPLX_VERSION_MINOR << 16);
    default:
        return 0;
    }
}

// A case that breaks has stored its value and shares the one notice at the end. A case that
// returns skips that notice, either because the method it calls takes over the whole request or
// because nothing was changed.
void ManagerState::set_flag(int16_t selector, uint16_t value) {
    int16_t v = int16_t(value);
    switch (selector) {
    case MS_SYNCMODE:
        set_sync_mode(value);
        return;
    case MS_THRU:
        set_thru(v);
        return;
    case MS_BPM:
        set_bpm(v);
        return;
    case MS_BEATSPERBAR:
        set_beats(v);
        return;
    case MS_STRIPE:
        stripe();
        return;
    case MS_SYNCPORT:
        // No driver is called here. set_sync_mode and stripe look the port up when they run, so
        // choose the port before either of them.
        sync_port = value;
        break;
    case MS_METRONOME:
        metronome = v;
        break;
    case MS_SENDCLOCK:
        send_clock = v;
        break;
    case MS_FOLLOWSTARTSTOP:
        follow_start_stop = v;
        break;
    case MS_METROCHANNEL:
        metro_channel = value;
        break;
    case MS_METRONOTE:
        metro_note = value;
        break;
    case MS_METROVELOCITY:
        metro_velocity = value;
        break;
    case MS_ACCENTNOTE:
        accent_note = value;
        break;
    case MS_ACCENTVELOCITY:
        accent_velocity = value;
        break;
    case MS_ACCENT:
        accent = v;
        break;
    case MS_MTCTHRU:
        mtc_thru = v;
        break;
    case MS_FRAMERATE:
        frame_rate = value;
        break;
    case MS_PREROLL:
        preroll = value;
        start_delay = uint32_t(value) * 1000u;
        // Worked out from the frame rate in force at this moment: a preroll of 2 at rate 25 gives
        // a delay of 2000 and a look-ahead of 2 * 25 * 4 = 200. Storing another frame rate later
        // leaves the look-ahead as it is, so set the rate first.
        lookahead_qf = uint32_t(value) * frame_rate * 4u;
        break;
    case MS_OFFSETHOURS:
    case MS_OFFSETMINUTES:
    case MS_OFFSETSECONDS:
    case MS_OFFSETFRAMES:
        offset[selector - MS_OFFSETHOURS] = uint8_t(value);
        break;
    case MS_METROPORT:
        metro_port = value;
        break;
    case MS_COUNTIN:
        count_in = v;
        break;
    case MS_COUNTINBEATS:
        // Kept in ticks at the present beat length, with one beat more than asked for: 3 at 120
        // ticks per beat gives 480.
        count_in_length = (value + 1u) * clock.ticks_per_beat();
        break;
    case MS_METROLENGTH:
        metro_length = value;
        break;
    case MS_FFMULTIPLIER:
        // Leaves the running speed alone; the clock takes it up at the next MS_FASTFORWARD.
        ff_multiplier = value;
        break;
    case MS_FASTFORWARD:
        clock.set_multiplier(ff_multiplier);
        break;
    case MS_NORMALSPEED:
        clock.set_multiplier(1);
        break;
    case MS_TICKSPERBEAT:
        if (value == 0) return; // positions and beats divide by it
        set_rate(clock.bpm(), value);
        break;
    case MS_METRODEVICE:
        metro_device = v;
        break;
    case MS_LASTERROR:
        // Any value clears the error, yet the notice still carries the value the caller passed.
        last_error = 0;
        break;
    case MS_RESETONSTOP:
        reset_on_stop = v;
        break;
    default:
        return; // read-only and unknown selectors
    }
    broadcast(mask_all, PXM_SETTING, uint16_t(selector), value);
}

// "Timing" (1..20 ms) and "FASTTICKS" (2..10) as the preferences program writes them; a value
// outside its range is not taken.
int16_t ManagerState::read_timer_settings() {
    constexpr const char* file = "MPlxDemo.INI";
    const int period = platform::get_profile_int("MIDIPlx.Timer", "Timing", 6, file);
    const int fast = platform::get_profile_int("MIDIPlx.Settings", "FASTTICKS", 2, file);
    // An outside value falls back to 2 and is not pulled to the nearest limit: 11 gives 2, not 10.
    ff_multiplier = fast >= 2 && fast <= 10 ? uint32_t(fast) : 2u;
    configure_transport(*this, file);
    return int16_t(period >= 1 && period <= 20 ? period : 6);
}

// The clock is stopped before the driver is asked, and stays stopped if the driver refuses. The
// notice carries the mode in force, so after a refusal clients are told the old mode and can
// correct what they show.
void ManagerState::set_sync_mode(uint16_t mode) {
    if (running && open_timed_clients() > 0) stop_clock();
    if (ports.in_exists(sync_port)) {
        const PortRef& p = ports.in(sync_port);
        const PORTDRIVER& d = ports.in_driver(sync_port);
        // The new mode is kept only if the driver has SetSync and answers nonzero; the tests run
        // left to right, so a missing entry is never called.
        if (driver_installed(p.slot) && d.SetSync && d.SetSync(int16_t(mode), p.port))
            sync_mode = mode;
    }
    broadcast(mask_all, PXM_SETTING, MS_SYNCMODE, sync_mode);
}

void ManagerState::stripe() {
    if (running && open_timed_clients() > 0) stop_clock();
    bool done = false;
    if (ports.in_exists(sync_port)) {
        const PortRef& p = ports.in(sync_port);
        const PORTDRIVER& d = ports.in_driver(sync_port);
        // A missing port, a driver not installed, no StripeTape entry and a zero answer all leave
        // this false and lead to the same message.
        done = driver_installed(p.slot) && d.StripeTape && d.StripeTape();
    }
    if (!done) {
        // The box waits for the user, so the interrupt lock is let go meanwhile. State may have
        // changed on return; nothing read before the call is used after it.
        unlocked([&] {
            host.presenter().message_box("This Interface Driver doesn't Support SMPTE!",
                                         "MIDI Plexor", mb_system_modal | mb_icon_error);
        });
    }
    // Sent whether or not striping worked, so it marks the end of the request and not its success.
    broadcast(mask_all, PXM_SETTING, MS_STRIPE, 0);
}

} // namespace midiplx

// The metronome and count-in: clicks as MIDI notes or on the PC speaker.
#include "state.h"

#include "platform/portbus.h"

namespace midiplx {

namespace {
// Octave-0 frequencies of C..B in hundredths of a hertz.
constexpr uint32_t octave0[12] = {1635, 1732, 1835, 1945, 2060, 2183,
                                  2312, 2450, 2596, 2750, 2914, 3087};
} // namespace

// Device 2 drives the PC speaker through timer channel 2, device 1 sends a MIDI note, and other
// values do nothing. A MIDI off click needs the same accented value as its on click, since that
// picks the note to end.
void ManagerState::click(bool on, bool accented) {
    if (metro_device == 2) {
        uint8_t gate = platform::inp(0x61);
        if (!on) {
            platform::outp(0x61, uint8_t(gate & ~0x03));
            return;
        }
        int n = int((accented ? accent_note : metro_note) & 0x7F) - 12;
        if (n < 0) n = 0;
        // MIDI note 12 is C of octave 0, and each octave up doubles the frequency. Note 69 gives n
        // = 57: 2750 << 4 is 44000, so 440 Hz and a divisor of 2712.
        uint32_t frequency = (octave0[n % 12] << (n / 12)) / 100u;
        if (frequency == 0) return;
        uint32_t divisor = 1193280u / frequency;
        platform::outp(0x61, uint8_t(gate | 0x03));
        // 0xB6 sets timer channel 2 to a square wave and makes it expect the divisor's low byte,
        // then its high byte.
        platform::outp(0x43, 0xB6);
        platform::outp(0x42, uint8_t(divisor & 0xFF));
        platform::outp(0x42, uint8_t(divisor >> 8));
        return;
    }
    if (metro_device != 1) return;
    uint8_t msg[3] = {uint8_t(0x90 + (metro_channel & 0x0F)),
                      uint8_t((accented ? accent_note : metro_note) & 0x7F),
                      uint8_t(on ? ((accented ? accent_velocity : metro_velocity) & 0x7F) : 0)};
    for (int i = 0; i < send_retry_limit && !send_message(3, msg, int16_t(metro_port)); ++i) {
    }
}

void ManagerState::metronome_step() {
    if (!running || !(metronome || cue.counting_in)) return;
    const uint16_t tpb = clock.ticks_per_beat();
    if (clock.ticks() >= cue.next_beat) {
        bool sound = true;
        if (cue.counting_in && cue.count_in_beat >= count_in_length) {
            // The count-in is over: the song starts where the start began.
            clock.return_to(start.ns, start.ticks);
            // Rounded down to a beat: tick 500 at 192 per beat gives 384, already reached, so an
            // enabled metronome clicks in this same call.
            cue.next_beat = clock.ticks() - clock.ticks() % tpb;
            cue.click_off_time = add_clamped(cue.next_beat, metro_length);
            cue.beat_counter = 0;
            cue.next_status_time = 0;
            cue.counting_in = false;
            sound = metronome != 0;
        }
        if (sound) {
            cue.next_beat = add_clamped(cue.next_beat, tpb);
            click(true, accent && cue.beat_counter == 0);
        }
    } else if (clock.ticks() >= cue.click_off_time) {
        cue.click_off_time = add_clamped(cue.click_off_time, tpb);
        if (accent) {
            if (cue.beat_counter == 0) {
                click(false, true);
                // The counter moves only after the off click, which thus matches its on click.
                // With 4 beats it runs 0, 3, 2, 1, 0, accenting the zeros.
                cue.beat_counter = uint16_t(beats_per_bar - 1);
            } else {
                click(false, false);
                --cue.beat_counter;
            }
        } else {
            click(false, false);
        }
    }
}

} // namespace midiplx

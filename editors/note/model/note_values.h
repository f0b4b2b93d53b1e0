// The tools of the note editor's palette and what they make of a new note: its length, the step
// that step entry advances by, and the quantized start. No Qt.
#pragma once
#include <cstdint>
#include <span>

namespace virella::note {

// The palette's buttons, in their index order (also the settings keys' order).
enum Tool : int {
    MARK,
    EDIT,
    TRACK,
    CHANNEL,
    VEL,
    QUANTIZE,
    NOTE1,
    NOTE2,
    NOTE4,
    NOTE8,
    NOTE16,
    NOTE32,
    NOTE64,
    STEP,
    DOTTED,
    TRIPLET,
    LEGATO,
    STACCATO,
    LOCK,
    kToolCount
};

// The states a fresh editor starts with when the user file has none.
std::span<const int> default_tool_states();

// The chosen note value in ticks (NOTE1 four quarters ... NOTE64 a sixteenth of one); a
// quarter when no value button is down.
uint32_t note_value_ticks(std::span<const int> states, uint16_t ppq);
// The length of an entered note: one tick short of the value, halved for staccato, then made
// dotted or triplet.
uint32_t entered_duration(std::span<const int> states, uint16_t ppq);
// How far step entry moves after a chord or a rest: the value, dotted or triplet (staccato
// does not shorten the step).
uint32_t step_ticks(std::span<const int> states, uint16_t ppq);
// The nearest multiple of an eighth of a quarter; exactly half way rounds down.
uint32_t quantize_start(uint32_t tick, uint16_t ppq);

} // namespace virella::note

// The time formats shared by the transport and every view: song positions and lengths as
// bar:beat:tick against the meter map, SMPTE times as hours:minutes:seconds:frames, song ticks
// to frames through the conductor's tempo entries and back, and the limits of the fields that
// edit them. All arithmetic that can pass 32 bits is done in 64.
#pragma once
#include "model/conductor.h"
#include "model/metermap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace virella {

// A length or a range whose start is unknown.
inline constexpr uint32_t kNoStart = 0xFFFFFFFF;
// Bars shown in three places at most; a position beyond shows this text instead.
inline constexpr uint32_t kMaxShownBar = 999;

// Ticks of one beat of the unit (1, 2, 4, ... 32) at the resolution; never 0.
uint32_t ticks_per_beat(uint16_t resolution, uint16_t unit);

// "%3u:%02d:%03d"; bars of 1000 or more print "888:88:888".
std::string bbt_text(const Bbt& position);
std::string position_text(const MeterMap& map, uint16_t resolution, uint32_t ticks);

// A length in bars, beats and ticks, counted from 0.
struct BbtLength {
    uint32_t bars = 0;
    uint32_t beats = 0;
    uint32_t ticks = 0;
    bool operator==(const BbtLength&) const = default;
};
// Measured with the meter in force at the start's bar; bars capped at 999.
BbtLength length_parts(const MeterMap& map, uint16_t resolution, uint32_t start, uint32_t length);
// "%3u:%02d:%03d" of length_parts; "*****:**:***" when start is kNoStart.
std::string length_text(const MeterMap& map, uint16_t resolution, uint32_t start, uint32_t length);
// The reverse, with the meter in force at the bar: bars x B + beats x T + ticks.
uint32_t length_ticks(const MeterMap& map, uint16_t resolution, uint32_t bar, const BbtLength& l);

struct Smpte {
    uint32_t hours = 0;
    uint32_t minutes = 0;
    uint32_t seconds = 0;
    uint32_t frames = 0;
    bool operator==(const Smpte&) const = default;
};

// The rate used in the arithmetic: 29 (drop-frame) counts as 30; anything below 1 as 30.
uint32_t counting_rate(int fps);
// Hours wrap at 24.
Smpte smpte_from_frames(uint64_t frames, int fps);
// "%02d:%02d:%02d:%02d".
std::string smpte_text(const Smpte& time);
std::string smpte_text(uint64_t frames, int fps);
// f x (3600 h + 60 m + s) + frames.
uint64_t frames_from_smpte(const Smpte& time, int fps);
// F x 1000 / f, multiplied first so that no second is lost on long times.
uint32_t ms_from_frames(uint64_t frames, int fps);

// Frames at song tick `ticks`, walking the tempo entries (0xF1, 0xF5) from the first tempo
// point; tempo changes fall on the next MIDI clock (resolution / 24 ticks), as the manager
// makes them. Without a tempo point the map counts as 120 beats per minute.
uint32_t ticks_to_frames(const Conductor& map, uint16_t resolution, uint32_t ticks, int fps);
// The first tick at which ticks_to_frames reaches `frames` (0xFFFFFFFF when it never does).
uint32_t frames_to_ticks(const Conductor& map, uint16_t resolution, uint64_t frames, int fps);
uint32_t ticks_from_smpte(const Conductor& map, uint16_t resolution, const Smpte& time, int fps);

// Reading texts back. Blanks around the numbers are allowed; anything else that is not a
// decimal number refuses the text.
std::optional<Bbt> parse_bbt(std::string_view text);
// A position whose beat and tick lie within the meter of its bar, bars 1..999.
std::optional<uint32_t> parse_position(const MeterMap& map, uint16_t resolution,
                                       std::string_view text);
// A length measured at bar `bar`: bars 0..999, beats and ticks within that bar's meter.
std::optional<uint32_t> parse_length(const MeterMap& map, uint16_t resolution, uint32_t bar,
                                     std::string_view text);
// hours 0..23, minutes and seconds 0..59, frames 0..rate - 1.
std::optional<Smpte> parse_smpte(std::string_view text, int fps);

// Inclusive bounds of one dialog field.
struct FieldLimits {
    int16_t minimum = 0;
    int16_t maximum = 0;
    bool contains(long value) const { return value >= minimum && value <= maximum; }
};
// The Time dialog's fields at the display frame rate.
struct TimeLimits {
    FieldLimits hours{0, 23};
    FieldLimits minutes{0, 59};
    FieldLimits seconds{0, 59};
    FieldLimits frames{0, 29};
};
TimeLimits time_limits(int fps);
// Bar, beat and tick fields under a meter: bar 1..999, beat 1..beats, tick 0..beat ticks - 1.
struct BbtLimits {
    FieldLimits bar{1, 999};
    FieldLimits beat{1, 4};
    FieldLimits tick{0, 479};
};
BbtLimits bbt_limits(uint16_t beats, uint16_t unit, uint16_t resolution);

// The count-in beat shown in place of the position during a lead-in: "%-10d" of
// ticks / ticks per beat + 1.
std::string count_in_text(uint32_t ticks, uint32_t beat_ticks);

} // namespace virella

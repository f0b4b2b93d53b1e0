// The Edit menu's transforming operations on the events in scope of the selected tracks. Each
// returns Msg::none when it ran, or the message that refused it, in which case no track changed.
// Those that change times leave every selected track tidy, ending with its DATA_END; none leaves
// a processed mark behind.
#pragma once
#include "editing/scope.h"
#include "model/messages.h"
#include "model/song.h"

#include <cstdint>

namespace virella::editing {

// The resolution choices of the Quantize dialog, in the dialog's order.
enum class QuantizeGrid : uint8_t {
    n32, n32t, n16, n16t, n8, n8t, n4, n4t, n2, n2t, n1, other
};
enum class QuantizeMethod : uint8_t { note_coherent, note_on_only, duration };
struct QuantizeParams {
    QuantizeGrid grid = QuantizeGrid::n8;
    uint16_t other = 60;     // ticks, 0..999
    uint16_t strength = 100; // percent, 1..100
    QuantizeMethod method = QuantizeMethod::note_coherent;
};
// The grid in ticks; 0 for an Other of 0 (quantize then leaves the notes as they are).
uint32_t quantize_grid(QuantizeGrid grid, uint16_t other, uint16_t resolution);
Msg quantize(Song& song, const EditScope& scope, const QuantizeParams& p);

enum class SwingBeat : uint8_t { half, quarter, eighth };
struct SwingParams {
    uint16_t percent = 75; // 1..250
    SwingBeat beat = SwingBeat::quarter;
};
Msg swing(Song& song, const EditScope& scope, const SwingParams& p);

struct HumanizeParams {
    uint16_t velocity = 0; // 0..30
    uint16_t position = 0; // ticks, 0..120
    uint16_t duration = 0; // ticks, 0..120
    uint32_t seed = 1;     // of the uniform 0..32767 generator, so that a run can be repeated
};
Msg humanize(Song& song, const EditScope& scope, const HumanizeParams& p);

struct SlideParams {
    uint16_t bars = 0, beats = 0, ticks = 0;
    bool reverse = false;
};
// The amount in ticks, with the meter at the bar where the earliest region starts.
int64_t slide_amount(const Song& song, const RegionList& regions, const SlideParams& p);
// Refused with Msg::cant_shift_ahead when a backward slide would pass time 0.
Msg slide(Song& song, const EditScope& scope, const SlideParams& p);

struct LengthParams {
    uint16_t time = 100;     // percent, 0..999
    uint16_t duration = 100; // percent, 0..999
};
Msg length(Song& song, const EditScope& scope, const LengthParams& p);

// Channel 1..16. A note-on's note-off follows it even outside the scope.
Msg rechannel(Song& song, const EditScope& scope, uint8_t channel);

// Mirrors each note within the region that holds it. With no region marked the mirror spans
// 0 to the latest end of the selected tracks; a region open to the end of the song ends there.
Msg retrograde(Song& song, const EditScope& scope);

enum class TransposeMode : uint8_t { amount, same_pitch, from_to };
struct TransposeParams {
    TransposeMode mode = TransposeMode::amount;
    int16_t amount = 0;  // semitones, -127..127
    uint8_t pitch = 60;  // for same_pitch
    uint8_t from_low = 0, from_high = 127;
    uint8_t to_low = 0, to_high = 127;
};
// Refused with Msg::note_too_high (or Msg::note_too_low) when a key would leave 0..127.
Msg transpose(Song& song, const EditScope& scope, const TransposeParams& p);

enum class RemapKind : uint8_t { controller, after_touch, pitch_bend };
struct RemapParams {
    RemapKind source = RemapKind::controller;
    uint8_t source_controller = 0; // 0..119
    RemapKind destination = RemapKind::controller;
    uint8_t destination_controller = 0;
};
Msg remap(Song& song, const EditScope& scope, const RemapParams& p);

// Single-event edits shared with the event list and the graphic editors.
// Adds the event (a note-on with its note-off `duration` later, written 0x9n with velocity 0)
// before the events of the same time; refused with too_many_events past the track's limit.
Msg insert_event(Song& song, int track, const Event& event, uint32_t duration);
// Removes the event (a note-on with its note-off, a system-exclusive event with its data).
void delete_event(Song& song, int track, size_t index);
// Removes every event of the status kind (high nibble) and channel 0..15 with from <= time <= to.
// Notes go whole: a note-on takes its note-off along, a note-off stays with a note-on that stays.
Msg delete_kind_in_range(Song& song, int track, uint8_t kind, uint8_t channel, uint32_t from,
                         uint32_t to);
Msg delete_controller_in_range(Song& song, int track, uint8_t controller, uint8_t channel,
                               uint32_t from, uint32_t to);

} // namespace virella::editing

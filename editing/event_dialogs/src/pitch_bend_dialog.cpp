// "Pitch Bend": one signed value -8192..8191 over the two data bytes, low seven bits first.
#include "dialog_runs.h"
#include "event_table.h"

namespace virella {

std::optional<EventFields> run_pitch_bend_dialog(QWidget* owner, const EventDialogContext& context,
                                                 const EventFields& initial) {
    EventTable t(kPitchBendDialog, "Pitch Bend", context.song, initial);
    int16_t value = int16_t((initial.data1 & 0x7F) + 128 * (initial.data2 & 0x7F) - 8192);
    t.number(id_event_field_1, &value, -8192, 8191, 5, "&Value:");
    if (!t.run(owner, context.presenter)) return std::nullopt;
    EventFields out = initial;
    out.status = t.status(0xE0);
    out.time = t.time();
    const int biased = value + 8192;
    out.data1 = uint8_t(biased % 128);
    out.data2 = uint8_t(biased / 128);
    return out;
}

} // namespace virella

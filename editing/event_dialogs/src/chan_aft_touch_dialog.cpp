// "Channel After Touch": the pressure in data1.
#include "dialog_runs.h"
#include "event_table.h"

namespace virella {

// Edits a channel pressure event through the shared event table, which supplies the time and
// channel fields; Cancel gives nullopt.
std::optional<EventFields> run_chan_aft_touch_dialog(QWidget* owner,
                                                     const EventDialogContext& context,
                                                     const EventFields& initial) {
    EventTable t(kChanAftTouchDialog, "Channel After Touch", context.song, initial);
    int16_t pressure = int16_t(initial.data1 & 0x7F);
    t.number(id_event_field_1, &pressure, 0, 127, 3, "&Pressure:");
    if (!t.run(owner, context.presenter)) return std::nullopt;
    // Starting from the initial event carries data2 and duration through unchanged.
    EventFields out = initial;
    out.status = t.status(0xD0);
    out.time = t.time();
    out.data1 = uint8_t(pressure);
    return out;
}

} // namespace virella

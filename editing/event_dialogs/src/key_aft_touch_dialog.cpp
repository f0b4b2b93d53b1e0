// "Key After Touch": the key by its name in the song's key (data1) and the pressure (data2).
#include "dialog_runs.h"
#include "event_table.h"

#include "notes/note_names.h"

#include <array>

namespace virella {

std::optional<EventFields> run_key_aft_touch_dialog(QWidget* owner,
                                                    const EventDialogContext& context,
                                                    const EventFields& initial) {
    EventTable t(kKeyAftTouchDialog, "Key After Touch", context.song, initial);
    std::array<const char*, 128> names{};
    // The array holds pointers only, so the names' strings have to stay alive and unchanged until
    // run() returns.
    for (int k = 0; k < 128; ++k) names[size_t(k)] = context.names.name(k).c_str();
    // The mask keeps the key within 0..127, the valid indexes of `names`.
    int16_t key = int16_t(initial.data1 & 0x7F);
    int16_t pressure = int16_t(initial.data2 & 0x7F);
    // The note field is added before the pressure because the order of these calls hands out the
    // spin button ids.
    t.note(id_event_field_1, &key, names, "&Note:");
    t.number(id_event_field_2, &pressure, 0, 127, 3, "&Pressure:");
    if (!t.run(owner, context.presenter)) return std::nullopt;
    // Starting from a copy carries over whatever the dialog does not edit.
    EventFields out = initial;
    out.status = t.status(0xA0);
    out.time = t.time();
    out.data1 = uint8_t(key);
    out.data2 = uint8_t(pressure);
    return out;
}

} // namespace virella

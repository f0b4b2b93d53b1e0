// "Program Change": the program in data1; the field takes a program played on a MIDI input.
#include "dialog_runs.h"
#include "event_table.h"

namespace virella {

std::optional<EventFields> run_prog_change_dialog(QWidget* owner, const EventDialogContext& context,
                                                  const EventFields& initial) {
    EventTable t(kProgChangeDialog, "Program Change", context.song, initial);
    int16_t program = int16_t(initial.data1 & 0x7F);
    t.number(id_event_field_1, &program, 0, 127, 3, "&Value:", kind_program);
    if (!t.run(owner, context.presenter)) return std::nullopt;
    EventFields out = initial;
    out.status = t.status(0xC0);
    out.time = t.time();
    out.data1 = uint8_t(program);
    return out;
}

} // namespace virella

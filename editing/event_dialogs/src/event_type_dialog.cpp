// "Event Type": which kind of event Insert Event makes, the last choice preselected.
#include "dialog_runs.h"

#include "dialogs/table_dialog.h"
#include "event_dialogs/event_dialog_ids.h"

#include <algorithm>

namespace virella {

std::optional<EventKind> run_event_type_dialog(QWidget* owner, MessagePresenter& presenter,
                                               EventKind last) {
    // The position of a caption is the numeric value of its EventKind, so both have to change
    // together.
    static const char* const kinds[kEventKinds] = {
        "&Note",           "Channel &After Touch", "&Key After Touch", "Pitch &Bend",
        "&Control Change", "&Program Change",      "&System Exclusive"};
    int16_t chosen = int16_t(last);
    DialogTable t(kEventTypeDialog, "Event Type");
    const int16_t first = id_event_type_1;
    const int16_t final_id = int16_t(id_event_type_1 + kEventKinds - 1);
    // All the buttons share one variable and the same first and last id, which makes them a single
    // group; `chosen` is the index within it, so 2 preselects "Key After Touch".
    for (int i = 0; i < kEventKinds; ++i)
        t.radio(int16_t(first + i), &chosen, first, final_id, kinds[i]);
    if (run_table_dialog(t, presenter, owner) != result_ok) return std::nullopt;
    // The clamp keeps the cast within the kinds listed above.
    return EventKind(std::clamp<int16_t>(chosen, 0, kEventKinds - 1));
}

} // namespace virella

// "Event List Filter": the kinds an event list shows and the one channel it shows, or all.
#include "dialog_runs.h"

#include "dialogs/table_dialog.h"
#include "event_dialogs/event_dialog_ids.h"

#include <algorithm>
#include <array>

namespace virella {

// The dialog edits local int16_t copies of the filter, so Cancel answers nullopt and leaves
// `initial` untouched. The table is given the addresses of these locals, which therefore have to
// live until run_table_dialog() returns.
std::optional<EventListFilter> run_event_list_filter_dialog(QWidget* owner,
                                                            MessagePresenter& presenter,
                                                            const EventListFilter& initial) {
    static const char* const kinds[kEventKinds] = {
        "&Note",           "Channel &After Touch", "&Key After Touch", "Pitch &Bend",
        "&Control Change", "&Program Change",      "&System Exclusive"};
    static const char* const channels[17] = {"ALL", "1",  "2",  "3",  "4",  "5",  "6",  "7", "8",
                                             "9",   "10", "11", "12", "13", "14", "15", "16"};
    std::array<int16_t, kEventKinds> shown{};
    for (int i = 0; i < kEventKinds; ++i) shown[size_t(i)] = initial.shown[size_t(i)] ? 1 : 0;
    // A channel outside the list is pulled to its nearest end: 20 becomes 16, and -1 becomes 0,
    // which is "ALL".
    int16_t channel = int16_t(std::clamp(initial.channel, 0, 16));
    DialogTable t(kEventListFilterDialog, "Event List Filter");
    // The index i ties the control id, the flag and the caption together, so `kinds` has to keep
    // the order of the filter's `shown` array.
    for (int i = 0; i < kEventKinds; ++i)
        t.check(int16_t(id_filter_kind_1 + i), &shown[size_t(i)], kinds[i]);
    // "ALL" takes entry 0, so the list index is the channel number itself: 10 picks "10".
    t.select(id_filter_channel, &channel, channels, "&Displayed Channel:");
    if (run_table_dialog(t, presenter, owner) != result_ok) return std::nullopt;
    EventListFilter out;
    for (int i = 0; i < kEventKinds; ++i) out.shown[size_t(i)] = shown[size_t(i)] != 0;
    out.channel = std::clamp<int>(channel, 0, 16);
    return out;
}

} // namespace virella

// One function per dialog, each in its own file: fills the dialog from the event (or the
// filter, or the last kind chosen), runs it over `owner` and answers what an OK gave.
#pragma once
#include "event_dialogs/event_dialogs.h"

namespace virella {

std::optional<EventFields> run_note_dialog(QWidget* owner, const EventDialogContext& context,
                                           const EventFields& initial);
std::optional<EventFields> run_chan_aft_touch_dialog(QWidget* owner,
                                                     const EventDialogContext& context,
                                                     const EventFields& initial);
std::optional<EventFields> run_key_aft_touch_dialog(QWidget* owner,
                                                    const EventDialogContext& context,
                                                    const EventFields& initial);
std::optional<EventFields> run_cont_change_dialog(QWidget* owner, const EventDialogContext& context,
                                                  const EventFields& initial);
std::optional<EventFields> run_prog_change_dialog(QWidget* owner, const EventDialogContext& context,
                                                  const EventFields& initial);
std::optional<EventFields> run_pitch_bend_dialog(QWidget* owner, const EventDialogContext& context,
                                                 const EventFields& initial);
std::optional<EventKind> run_event_type_dialog(QWidget* owner, MessagePresenter& presenter,
                                               EventKind last);
std::optional<EventListFilter> run_event_list_filter_dialog(QWidget* owner,
                                                            MessagePresenter& presenter,
                                                            const EventListFilter& initial);

} // namespace virella

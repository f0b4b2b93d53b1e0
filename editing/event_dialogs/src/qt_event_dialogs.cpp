// The Qt event dialogs: each event goes to the dialog of its kind.
#include "event_dialogs/event_dialogs.h"

#include "dialog_runs.h"
#include "dialogs/message_presenter.h"

namespace virella {

namespace {

class QtEventDialogs : public EventDialogs {
  public:
    std::optional<EventKind> event_type(QWidget* owner, EventKind last) override {
        return run_event_type_dialog(owner, presenter(), last);
    }
    std::optional<EventFields> edit(QWidget* owner, const EventDialogContext& context,
                                    const EventFields& initial) override {
        switch (initial.status & 0xF0) {
        case 0x90:
            return run_note_dialog(owner, context, initial);
        case 0xA0:
            return run_key_aft_touch_dialog(owner, context, initial);
        case 0xB0:
            return run_cont_change_dialog(owner, context, initial);
        case 0xC0:
            return run_prog_change_dialog(owner, context, initial);
        case 0xD0:
            return run_chan_aft_touch_dialog(owner, context, initial);
        case 0xE0:
            return run_pitch_bend_dialog(owner, context, initial);
        }
        return std::nullopt; // note-offs, system exclusive and the end marker have none
    }
    std::optional<EventListFilter> filter(QWidget* owner, const EventListFilter& initial) override {
        return run_event_list_filter_dialog(owner, presenter(), initial);
    }

  private:
    // Neither the Event Type nor the filter dialog has a field that can be refused, so their
    // table dialogs never show a message; these boxes are there for the table's sake.
    MessagePresenter& presenter() { return screen_; }

    QtMessagePresenter screen_;
};

} // namespace

std::unique_ptr<EventDialogs> make_qt_event_dialogs() {
    return std::make_unique<QtEventDialogs>();
}

} // namespace virella

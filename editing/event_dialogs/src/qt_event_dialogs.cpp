// The Qt event dialogs.
#include "event_dialogs/event_dialogs.h"

namespace virella {

namespace {
class NoDialogs : public EventDialogs {
  public:
    std::optional<EventKind> event_type(QWidget*, EventKind) override { return {}; }
    std::optional<EventFields> edit(QWidget*, const EventDialogContext&,
                                    const EventFields&) override {
        return {};
    }
    std::optional<EventListFilter> filter(QWidget*, const EventListFilter&) override { return {}; }
};
} // namespace

std::unique_ptr<EventDialogs> make_qt_event_dialogs() {
    return std::make_unique<NoDialogs>();
}

} // namespace virella

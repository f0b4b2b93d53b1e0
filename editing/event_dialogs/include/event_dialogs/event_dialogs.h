// The per-type event dialogs (Note, Channel After Touch, Key After Touch, Control Change,
// Program Change, Pitch Bend), the Event Type choice and the event list's filter, shared by the
// event list and the other editors. Each answers the values of an OK and nothing on Cancel; the
// checks and their messages ("Invalid Entry.", "Out of Range.", "Bad controller name.") run
// inside, so an answer is always a valid event.
#pragma once
#include "model/song.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace virella {

class MessagePresenter;
class NoteNames;

// In the order of the Event Type dialog's radio buttons and the filter's check boxes.
enum class EventKind : uint8_t {
    note,
    channel_after_touch,
    key_after_touch,
    pitch_bend,
    control_change,
    program_change,
    system_exclusive
};
inline constexpr int kEventKinds = 7;

// An event as a dialog shows and answers it.
struct EventFields {
    uint8_t status = 0x90; // the kind in the high nibble, the channel 0..15 in the low
    uint32_t time = 0;     // ticks
    uint8_t data1 = 60, data2 = 64;
    uint32_t duration = 0; // ticks, notes only
};

// The filter of one event list window.
struct EventListFilter {
    std::array<bool, kEventKinds> shown{true, true, true, true, true, true, true};
    int channel = 0; // 0 = all, else 1..16
};

// What the dialogs read: the song's meter and resolution for the time and duration fields,
// the note names of the song's key, and where their messages go.
struct EventDialogContext {
    const Song& song;
    const NoteNames& names;
    MessagePresenter& presenter;
};

class EventDialogs {
  public:
    virtual ~EventDialogs() = default;
    // EVENTTYPE with `last` preselected.
    virtual std::optional<EventKind> event_type(QWidget* owner, EventKind last) = 0;
    // The dialog of the event's kind (not system exclusive), filled with `initial`.
    virtual std::optional<EventFields> edit(QWidget* owner, const EventDialogContext& context,
                                            const EventFields& initial) = 0;
    // EVENTLISTFILTER.
    virtual std::optional<EventListFilter> filter(QWidget* owner,
                                                  const EventListFilter& initial) = 0;
};

// The Qt dialogs.
std::unique_ptr<EventDialogs> make_qt_event_dialogs();

} // namespace virella

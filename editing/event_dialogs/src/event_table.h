// What the table-driven event dialogs share: the "&Time:" fields as bar, beat and tick through
// the song's meter and "&Channel:" 1..16, each with its spin buttons, and the run that checks
// the time against the meter of the bar typed before the table checks the rest.
#pragma once
#include "dialogs/dialog_table.h"
#include "dialogs/message_presenter.h"
#include "dialogs/table_dialog.h"
#include "event_dialogs/event_dialog_ids.h"
#include "event_dialogs/event_dialogs.h"

#include <cstdint>
#include <span>

namespace virella {

class EventTable {
  public:
    // The time and channel of `initial` fill the first four fields.
    EventTable(const char* name, const char* title, const Song& song, const EventFields& initial);
    EventTable(const EventTable&) = delete;
    EventTable& operator=(const EventTable&) = delete;

    DialogTable& table() { return table_; }
    // A numeric field with its two spin buttons.
    void number(int16_t id, int16_t* variable, int16_t minimum, int16_t maximum, int16_t limit,
                const char* caption, uint8_t kind = kind_integer);
    // A note name of `names` (numbers 0..127) with its spin buttons, taking a note played on a
    // MIDI input.
    void note(int16_t id, int16_t* variable, std::span<const char* const> names,
              const char* caption);
    // Runs the dialog modally over `owner`; true after an OK with every field valid.
    bool run(QWidget* owner, MessagePresenter& presenter);

    // After an OK: the time typed, in ticks, and the status of `kind` on the channel typed.
    uint32_t time() const;
    uint8_t status(uint8_t kind) const;

  private:
    int16_t next_spin();

    const Song& song_;
    int16_t bar_ = 1, beat_ = 1, tick_ = 0, channel_ = 1;
    int16_t spins_ = 0;
    DialogTable table_;
};

// The table dialog with the time fields checked against the meter in force at the typed bar
// (a song may change its meter from bar to bar, so a static limit cannot hold them).
class EventTableDialog : public TableDialog {
    Q_OBJECT
  public:
    EventTableDialog(DialogTable& table, const Song& song, MessagePresenter& presenter,
                     QWidget* parent);
    void accept() override;

  private:
    bool time_valid();
    void refuse_field(int16_t id);

    const Song& song_;
    MessagePresenter& presenter_;
};

// The largest beats per bar and ticks per beat of any meter of the song: the static limits of
// the beat and tick fields, within which their spin buttons wrap.
struct MeterBounds {
    int16_t beats = 1;
    int16_t ticks = 1;
};
MeterBounds meter_bounds(const Song& song);

} // namespace virella

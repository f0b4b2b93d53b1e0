// "Note": a dialog of its own rather than a table, for its note-value buttons and its duration
// in bars, beats and ticks. OK checks the fields in screen order (time bar, beat, tick, note,
// velocity, duration bars, beats, ticks, channel); the first invalid one shows "Invalid
// Entry.", gets its text selected and the focus, and the dialog stays open.
#pragma once
#include "event_dialogs/event_dialog_ids.h"
#include "event_dialogs/event_dialogs.h"
#include "timefmt/timefmt.h"

#include <QDialog>
#include <array>
#include <optional>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;

namespace virella {

class NoteDialog : public QDialog {
    Q_OBJECT
  public:
    NoteDialog(const EventDialogContext& context, const EventFields& initial,
               QWidget* parent = nullptr);

    // The note as typed, after an OK.
    const EventFields& answer() const { return answer_; }

  public slots:
    // 1200 (note number in bits 8..15, velocity in 0..7) fills the note field or the velocity
    // field while it has the focus; other commands and fields take nothing.
    bool midi_command(uint16_t command, uint32_t param);
    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    enum Field { bar, beat, tick, name, velocity, dur_bars, dur_beats, dur_ticks, channel };

    void build();
    QHBoxLayout* row(QGridLayout* grid, int line, const char* caption, QWidget* buddy);
    QLineEdit* make_field(Field f, int limit);
    void add_spins(QHBoxLayout* row, Field f);
    void add_note_values(QHBoxLayout* row);
    void load(const EventFields& initial);

    void spin(int id);
    void step(Field f, int delta);
    void set_note_value(int index);

    std::optional<long> number(Field f) const;
    std::optional<int> key() const;
    // The meter of the bar typed in the time field, or of the note's own bar while that field
    // holds no valid bar.
    const MeterEntry& meter() const;
    uint32_t bar_typed() const;
    FieldLimits limits(Field f) const;
    bool valid(Field f) const;

    const Song& song_;
    const NoteNames& names_;
    MessagePresenter& presenter_;
    EventFields initial_;
    EventFields answer_;
    std::array<QLineEdit*, kNoteFields> fields_{};
    QCheckBox* dotted_ = nullptr;
    bool shown_ = false;
};

} // namespace virella

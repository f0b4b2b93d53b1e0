// The dialogs of the Edit menu's transforming commands that are table-driven: "QUANTIZE",
// "SWING", "HUMANIZE", "SLIDE", "LENGTH", "RECHANNEL" and "TRANSPOSE". Each is built over its
// own variables from the parameters the caller keeps (or from fresh ones for the dialogs that
// start anew at every opening); after a run that returned 1, params() gives what was chosen.
#pragma once
#include "dialogs/dialog_table.h"
#include "dialogs/message_presenter.h"
#include "editing/operations.h"
#include "notes/note_names.h"

#include <array>
#include <cstdint>
#include <string>

class QWidget;

namespace virella {

// Control identifiers shared by the dialogs: numeric and note fields from 101, their spin
// buttons in pairs from 120, radio groups from 501.
enum TransformControl : int16_t {
    id_field_1 = 101,
    id_field_2 = 102,
    id_field_3 = 103,
    id_field_4 = 104,
    id_field_5 = 105,
    id_field_6 = 106,
    id_spin_1 = 120, // up and down of field 1: 120, 121; of field 2: 122, 123 ...
    id_radio_1 = 501,
    id_method_1 = 521, // Quantize's method group
};

// Runs a dialog built by one of the classes below over `parent`; 1 after OK.
int run_transform_dialog(DialogTable& table, MessagePresenter& presenter, QWidget* parent);

class QuantizeDialog {
  public:
    explicit QuantizeDialog(const editing::QuantizeParams& kept);
    DialogTable& table() { return table_; }
    editing::QuantizeParams params() const;

  private:
    int16_t grid_, other_, strength_, method_;
    DialogTable table_;
};

class SwingDialog {
  public:
    explicit SwingDialog(const editing::SwingParams& kept);
    DialogTable& table() { return table_; }
    editing::SwingParams params() const;

  private:
    int16_t percent_, beat_;
    DialogTable table_;
};

// Starts from ranges of 0 at every opening.
class HumanizeDialog {
  public:
    HumanizeDialog();
    DialogTable& table() { return table_; }
    editing::HumanizeParams params() const;

  private:
    int16_t velocity_ = 0, position_ = 0, duration_ = 0;
    DialogTable table_;
};

// The beat field takes 0..beats per bar and the tick field 0..ticks per beat - 1 of the song's
// meter; kept values beyond them are brought into range at opening.
class SlideDialog {
  public:
    SlideDialog(const editing::SlideParams& kept, uint16_t meter_beats, uint16_t meter_unit,
                uint16_t resolution);
    DialogTable& table() { return table_; }
    editing::SlideParams params() const;

  private:
    int16_t bars_, beats_, ticks_, direction_;
    DialogTable table_;
};

// Starts from 100 percent at every opening.
class LengthDialog {
  public:
    LengthDialog();
    DialogTable& table() { return table_; }
    editing::LengthParams params() const;

  private:
    int16_t time_ = 100, duration_ = 100;
    DialogTable table_;
};

// Starts from channel 1 at every opening.
class RechannelDialog {
  public:
    RechannelDialog();
    DialogTable& table() { return table_; }
    uint8_t channel() const { return uint8_t(channel_); }

  private:
    int16_t channel_ = 1;
    DialogTable table_;
};

// The choice, the one pitch and the From/To keys are kept; the amount starts from 0. Note
// fields show and take the names of the song's key.
class TransposeDialog {
  public:
    TransposeDialog(const editing::TransposeParams& kept, const NoteNames& names);
    DialogTable& table() { return table_; }
    editing::TransposeParams params() const;

  private:
    int16_t mode_, amount_ = 0, pitch_, from_low_, from_high_, to_low_, to_high_;
    std::array<std::string, 128> names_;
    std::array<const char*, 128> strings_{};
    DialogTable table_;
};

} // namespace virella

// The generic dialog procedure of the table-driven dialogs as a Qt dialog built from a
// descriptor: it loads the variables into the controls at opening, runs the radio groups, check
// boxes and spin buttons, learns values from MIDI input, checks every field at OK and only then
// writes the variables. The dialog carries its template name as object name and each control
// "<class> <id>" ("edit 101", "check 399", "radio 570", "combo 102", "button 1", and the spin
// buttons' own "IncButton 120").
#pragma once
#include "dialogs/dialog_table.h"
#include "dialogs/message_presenter.h"

#include <QDialog>
#include <optional>
#include <vector>

class QLineEdit;

namespace virella {

// Results of a run: 1 after OK with every field valid, 0 after Cancel, 6 and 7 from a Yes/No
// pair of buttons with those identifiers.
enum DialogResult : int { result_cancel = 0, result_ok = 1, result_yes = 6, result_no = 7 };
// The commands of the dialog's own buttons.
enum DialogCommand : int { command_ok = 1, command_cancel = 2, command_yes = 6, command_no = 7 };

// MIDI input the frame forwards to the active window.
enum MidiCommand : uint16_t { midi_note_on = 1200, midi_control = 1201, midi_program = 1202 };

class TableDialog : public QDialog {
    Q_OBJECT
  public:
    // The entries are copied at construction; the variables are reached through `memory`, which
    // must outlive the dialog. Without a look the dialog shows bare controls in table order.
    TableDialog(const DialogDescriptor& descriptor, const FarMemory& memory,
                MessagePresenter& presenter, const DialogLook* look = nullptr,
                QWidget* parent = nullptr);
    ~TableDialog() override;

    // The control that last received the focus and takes values from MIDI input; 0 for none.
    int16_t learn_target() const { return learn_target_; }
    QWidget* control(int16_t id) const;

  public slots:
    // A command from a control: 1 OK, 2 Cancel, 6 and 7 close, a table control's click or a
    // spin button's step acts as its entry says; other identifiers are ignored.
    void command(int id);
    // Commands 1200 (note: number in bits 8..15, velocity in 0..7), 1201 (controller number)
    // and 1202 (program in the low byte). Answered as handled whether or not an entry took it.
    bool midi_command(uint16_t command, uint32_t param);

    void accept() override; // OK: validate, store, close with 1
    void reject() override; // Cancel: close with 0, nothing stored

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct Control {
        DialogEntry entry;
        QWidget* widget = nullptr;
    };

    void build(const DialogLook& look);
    QWidget* make_control(const DialogEntry& e, const DialogLook& look);
    void load(const Control& c);
    void set_initial_focus();
    bool store(const Control& c);
    void refuse(const Control& c, int message);
    void click(size_t index);
    void step(size_t field, int delta);
    void focus_changed(QWidget* old_widget, QWidget* now);
    const Control* owner_of(QWidget* widget) const;

    QString field_text(const Control& c) const;
    void set_field_text(const Control& c, const QString& text);
    QLineEdit* line_edit(const Control& c) const;
    int16_t* int_variable(const Control& c) const;
    char* text_variable(const Control& c) const;
    const char* string_of(const Control& c, int index) const;

    const FarMemory& memory_;
    MessagePresenter& presenter_;
    std::vector<Control> controls_;
    int16_t learn_target_ = 0;
    bool initialised_ = false;
    QMetaObject::Connection focus_connection_;
};

// A signed decimal integer, blanks around it allowed; nothing for any other text.
std::optional<long> read_integer(const QString& text);

// Runs the dialog modally over `parent` and returns its result.
int run_table_dialog(DialogTable& table, MessagePresenter& presenter, QWidget* parent = nullptr);

} // namespace virella

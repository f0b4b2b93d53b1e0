// Building blocks of the setup program's windows: controls named by their identifier ("edit 301",
// "check 100", "button 10") as every dialog of the suite names them, the spin buttons beside
// numeric fields, the manager's port lists, and the program's stop-icon message box.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace virella::setup {

inline constexpr const char* program_caption = "PXSETUP";

QLineEdit* make_edit(QWidget* parent, int id, int max_length = 5);
QCheckBox* make_check(QWidget* parent, int id, const QString& text);
QRadioButton* make_radio(QWidget* parent, int id, const QString& text);
QComboBox* make_combo(QWidget* parent, int id);
QPushButton* make_button(QWidget* parent, int id, const QString& text);
QLabel* make_static(QWidget* parent, int id, const QString& text);
// An edit with its up and down spin buttons (identifiers up and down) in one row; step is
// called with +1 or -1.
QLayout* with_spins(QWidget* parent, QLineEdit* edit, int up, int down,
                    const std::function<void(int)>& step);
// OK (1) and Cancel (2) in a row, wired to the dialog's accept (through on_ok) and reject.
QLayout* ok_cancel(QDialog* dialog, const std::function<void()>& on_ok);

// The manager's ports as the dialogs list them: "%s Output %d" / "%s Input %d".
QStringList port_names(bool input);

// Integer text: the number, or nothing for anything else.
bool read_number(const QString& text, long& value);

// Where validation messages go: a message box with the program's caption and the stop icon.
// Tests replace it to read what would have been shown.
using StopMessage = std::function<void(QWidget* parent, const QString& text)>;
void show_stop(QWidget* parent, const QString& text);
void set_stop_message(StopMessage sink); // empty: the message box again

} // namespace virella::setup

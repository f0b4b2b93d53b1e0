// Building the map dialogs' controls, each named by its identifier ("edit 103", "listbox 100",
// "button 30"), and reading and stepping their values.
#pragma once
#include <QString>
#include <cstdint>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace virella::setup::map_controls {

QLineEdit* make_edit(QWidget* parent, int id, int max_length);
QListWidget* make_list(QWidget* parent, int id);
QPushButton* make_button(QWidget* parent, int id, const QString& text);
QLabel* make_label(QWidget* parent, const QString& text, QWidget* buddy);

// Shows lines of fixed-width fields parted by tabs as aligned columns in a fixed-pitch font,
// the list wide enough for width characters.
void show_in_columns(QListWidget* list, int width);
// Makes the list wide enough for its longest line.
void fit_to_lines(QListWidget* list);

// A field with its label and its up and down spin buttons (identifiers up_id and up_id + 10)
// in row of grid; each press of a button calls step with its identifier.
template <typename Step>
void add_spin_field(QGridLayout* grid, int row, const QString& label, QLineEdit* field, int up_id,
                    Step step);

// A whole number from min to max, or nothing.
std::optional<int> read_number(const QString& text, int min, int max);
// "OFF" (any case) as the message's own, 1..16 as 0..15, else nothing.
std::optional<uint8_t> read_off_or_channel(const QString& text);
// The text of a channel or port: "OFF" or 1..16.
QString off_or_number(uint8_t value);
// The value of text stepped by delta within min..max (text not a number: min).
QString stepped_number(const QString& text, int delta, int min, int max);
// "OFF", 1..16 stepped by delta: up from "OFF" is 1, down from 1 is "OFF".
QString stepped_off_or_channel(const QString& text, int delta);

} // namespace virella::setup::map_controls

#include "controls_spin.h"

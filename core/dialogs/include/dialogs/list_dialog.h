// The parts of the dialogs built around one list of two columns (the bookmarks, the regions,
// the meter map): the list with its tab stop, the headings over its columns, and the column of
// buttons that ends in OK.
#pragma once
#include <QString>

#include <functional>
#include <initializer_list>

class QDialog;
class QFontMetrics;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QVBoxLayout;
class QWidget;

namespace virella {

// A dialog unit across: a quarter of the font's average character width.
double dialog_units(const QFontMetrics& m, int units);

// The list box "listbox ID" in the fixed system font, its lines' tab at `tab_stop` dialog
// units, wide enough for the stop and `second_column` after it, and ten lines high.
QListWidget* tab_stop_list(QWidget& parent, int id, int tab_stop, const QString& second_column);

// The headings over a tab-stop list's columns: the first as wide as the stop.
QHBoxLayout* list_headings(const QListWidget& list, int tab_stop, QLabel* first, QLabel* second);

struct ListButton {
    int id;
    const char* text;
    std::function<void()> pressed;
};

// The buttons "button ID" one under another, none of them the default, and at the foot the
// default "OK" ("button 1"), which accepts the dialog.
QVBoxLayout* list_buttons(QDialog& dialog, std::initializer_list<ListButton> buttons);

} // namespace virella

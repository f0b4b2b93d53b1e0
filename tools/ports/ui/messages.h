// The program's message boxes, each named after its caption so that tests can find it.
#pragma once
#include <QString>

class QWidget;

namespace pxports {

// An error box (caption "PXPORTS Error", error icon).
void show_error(QWidget* parent, const QString& text);
// A Yes/No question (caption "PXPORTS", question icon); true for Yes.
bool ask_yes_no(QWidget* parent, const QString& text);

} // namespace pxports

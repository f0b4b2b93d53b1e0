/*
 * Answers the PortsUi questions with modal Qt dialogs, converting between std::string and QString
 * on the way.
 */
#include "qt_ports_ui.h"

#include "drive_dialog.h"
#include "messages.h"

#include <QApplication>

namespace pxports {

namespace {

// Prefers the modal dialog now open, such as the setup dialog during an install, so that a new box
// belongs to it and not to the window it blocks.
QWidget* owner(QWidget* parent) {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return parent;
}

} // namespace

void QtPortsUi::error(const std::string& text) {
    show_error(owner(parent_), QString::fromStdString(text));
}

bool QtPortsUi::ask(const std::string& text) {
    return ask_yes_no(owner(parent_), QString::fromStdString(text));
}

std::optional<std::string> QtPortsUi::ask_directory(const std::string& current,
                                                    const std::string& looking_for) {
    DriveDialog dialog(QString::fromStdString(current), QString::fromStdString(looking_for),
                       owner(parent_));
    // Quit and Escape both end here and give the empty answer.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.directory().toStdString();
}

} // namespace pxports

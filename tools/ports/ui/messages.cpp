/*
 * Builds the modal message boxes; each call blocks until the user has answered.
 */
#include "messages.h"

#include <QMessageBox>

namespace pxports {

void show_error(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("PXPORTS Error"), text, QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("PXPORTS Error"));
    box.exec();
}

bool ask_yes_no(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("PXPORTS"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("PXPORTS"));
    // Only Yes gives true, so dismissing the box in another way counts as No.
    return box.exec() == QMessageBox::Yes;
}

} // namespace pxports

/*
 * Asks for a folder and closes as accepted only once that folder can be entered and holds the file
 * looked for. Either check failing shows an error and leaves the dialog open for another try. The
 * result is stored just before accepting, so directory() is empty after Quit.
 */
#include "drive_dialog.h"

#include "core/port_install.h"
#include "messages.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pxports {

DriveDialog::DriveDialog(const QString& directory, const QString& looking_for, QWidget* parent)
    : QDialog(parent), looking_for_(looking_for) {
    setObjectName(QStringLiteral("DriveDialog"));
    setWindowTitle(QStringLiteral("MIDI Plexor Port Installer"));
    auto* text = new QLabel(
        QStringLiteral("Enter the drive and directory where the port drivers can be found."));
    text->setWordWrap(true);
    auto* label = new QLabel(QStringLiteral("Directory :"));
    edit_ = new QLineEdit(directory);
    edit_->setObjectName(QStringLiteral("edit 301"));
    edit_->setMaxLength(59);
    label->setBuddy(edit_);
    auto* ok_button = new QPushButton(QStringLiteral("&Ok"));
    ok_button->setObjectName(QStringLiteral("button 1"));
    ok_button->setDefault(true);
    auto* quit_button = new QPushButton(QStringLiteral("&Quit"));
    quit_button->setObjectName(QStringLiteral("button 2"));
    connect(ok_button, &QPushButton::clicked, this, &DriveDialog::ok);
    connect(quit_button, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edit_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_button);
    buttons->addWidget(quit_button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(row);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());
}

void DriveDialog::ok() {
    QString typed = edit_->text().trimmed();
    if (typed.isEmpty()) typed = QDir::currentPath();
    // mid(1) drops the tilde but keeps the slash, so "~/ports" becomes the home path followed by
    // "/ports".
    if (typed.startsWith(QStringLiteral("~/"))) typed = QDir::homePath() + typed.mid(1);
    const QString dir = QDir(typed).absolutePath();
    // Changing the working directory doubles as the test that the folder exists and can be
    // entered. The change stays even if the file is missing below, so a relative path typed next
    // is resolved from this folder.
    if (!QDir::setCurrent(dir)) {
        QApplication::beep();
        show_error(this, QStringLiteral("Directory or Drive is invalid."));
        return;
    }
    // find_file also matches a name that differs only in case, so a distribution copied with
    // lower-case names is accepted.
    if (find_file(dir.toStdString(), looking_for_.toStdString()).empty()) {
        show_error(this, QStringLiteral("Can't Open %1").arg(QDir(dir).filePath(looking_for_)));
        return;
    }
    accepted_ = dir;
    accept();
}

} // namespace pxports

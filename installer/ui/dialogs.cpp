/*
 * Builds the installer's dialogs in code and places each one when it is shown. The welcome and
 * disk dialogs end with accept or reject, and the caller then reads the typed text from them. The
 * progress dialog works differently: it stays open while the installation runs, and its Cancel
 * button, once disabled, is the signal that the working loop polls through cancelled(). Controls
 * carry numbers as object names, which are unique only within one dialog.
 */
#include "dialogs.h"

#include "meter/meter.h"
#include "placement.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace installer {

namespace {

QPushButton* button(const QString& text, int id, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    return b;
}

QLabel* label(const QString& text, QWidget* parent, int id = -1) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    if (id >= 0) l->setObjectName(QString::number(id));
    return l;
}

// Stretches on both sides centre the buttons; b may be null for a row with one button. The row has
// no owner until the caller adds it to a layout.
QHBoxLayout* button_row(QPushButton* a, QPushButton* b) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(a);
    if (b) row->addWidget(b);
    row->addStretch();
    return row;
}

// A button that is enabled only while the edit holds text.
void enable_with_text(QPushButton* b, QLineEdit* edit) {
    // textChanged reports only later edits, so the state for the text already in the edit is set
    // here.
    b->setEnabled(!edit->text().isEmpty());
    // With b as the context object, the connection ends when the button is destroyed, and the
    // lambda cannot run on a dead pointer.
    QObject::connect(edit, &QLineEdit::textChanged, b,
                     [b](const QString& t) { b->setEnabled(!t.isEmpty()); });
}

} // namespace

WelcomeDialog::WelcomeDialog(const QString& caption, const QString& proposed, QWidget* parent)
    : QDialog(parent) {
    setObjectName("1");
    setWindowTitle(caption);
    auto* v = new QVBoxLayout(this);
    v->addWidget(label("Install will use the following directory for the setup. This directory "
                       "will be created on if it doesn't exist.",
                       this));
    v->addWidget(label("If you want to use a different directory and/or drive, Type the name of "
                       "the directory below:",
                       this));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Install path:", this));
    edit_ = new QLineEdit(proposed, this);
    edit_->setObjectName("101");
    row->addWidget(edit_);
    v->addLayout(row);
    QPushButton* install = button("&Install", 1, this);
    QPushButton* quit = button("&Quit", 2, this);
    install->setDefault(true);
    enable_with_text(install, edit_);
    connect(install, &QPushButton::clicked, this, &QDialog::accept);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    v->addLayout(button_row(install, quit));
}

// The text exactly as typed: a single space also enables Install and is returned here.
QString WelcomeDialog::path() const {
    return edit_->text();
}

void WelcomeDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    place_dialog(this);
}

// source fills the edit, so Ok is enabled from the start unless source is empty.
DiskDialog::DiskDialog(const QString& caption, const QString& disk, const QString& source,
                       QWidget* parent)
    : QDialog(parent) {
    setObjectName("2");
    setWindowTitle(caption);
    auto* v = new QVBoxLayout(this);
    v->addWidget(label("Install needs the following disk:", this));
    v->addWidget(label(disk, this, 102));
    edit_ = new QLineEdit(source, this);
    edit_->setObjectName("105");
    v->addWidget(edit_);
    QPushButton* ok = button("&Ok", 1, this);
    QPushButton* cancel = button("&Cancel", 2, this);
    ok->setDefault(true);
    enable_with_text(ok, edit_);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    v->addLayout(button_row(ok, cancel));
}

QString DiskDialog::directory() const {
    return edit_->text();
}

void DiskDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QApplication::beep();
    place_dialog(this);
}

ProgressDialog::ProgressDialog(const QString& caption, ProgressMeter* meter,
                               std::function<bool()> confirm)
    : meter_(meter), confirm_(std::move(confirm)) {
    setObjectName("3");
    setWindowTitle(caption);
    auto* v = new QVBoxLayout(this);
    line103_ = label("", this, 103);
    line104_ = label("", this, 104);
    v->addWidget(line103_);
    v->addWidget(line104_);
    // The dialog becomes the meter's owner and deletes it, so the caller must not. The meter must
    // not be null, and the library it came from has to stay loaded until the dialog is gone.
    meter_->setParent(this);
    meter_->setObjectName("100");
    v->addWidget(meter_);
    cancel_ = button("&Cancel", 2, this);
    cancel_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &ProgressDialog::reject);
    v->addLayout(button_row(cancel_, nullptr));
    setMinimumWidth(360);
}

// Must run before the dialog is used for another pass: enabling the button is what clears an
// earlier cancel. A total of 0 makes the meter show 0%.
void ProgressDialog::reset() {
    cancel_->setEnabled(true);
    line103_->clear();
    line104_->clear();
    meter_->set_total(0);
    meter_->set_position(0);
}

// Any number other than 103 goes to the second line.
void ProgressDialog::set_line(int control, const QString& text) {
    (control == 103 ? line103_ : line104_)->setText(text);
}

// The button's state is the only record of a cancel. Disabling the whole dialog would disable the
// button too, and so would read as a cancel.
bool ProgressDialog::cancelled() const {
    return !cancel_->isEnabled();
}

void ProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    place_dialog(this);
}

// Escape and closing the window come here as well as the button, so they ask the same question.
// Once a cancel is confirmed, later calls do not ask again. confirm_ must hold a function, as
// calling an empty one throws.
void ProgressDialog::reject() {
    // The dialog stays open: the working loop sees the disabled button and stops.
    if (cancel_->isEnabled() && confirm_()) cancel_->setEnabled(false);
}

ReadmeDialog::ReadmeDialog(const QString& caption, const QString& text, QWidget* parent)
    : QDialog(parent) {
    setObjectName("4");
    setWindowTitle(caption);
    auto* v = new QVBoxLayout(this);
    v->addWidget(label("Late Breaking Information", this));
    v->addWidget(label("The Installation has been successful!\n\nPlease take the time to look at "
                       "the following late breaking information.",
                       this));
    auto* edit = new QPlainTextEdit(text, this);
    edit->setObjectName("101");
    edit->setReadOnly(true);
    edit->setMinimumSize(480, 240);
    v->addWidget(edit);
    QPushButton* done = button("Done", 1, this);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    v->addLayout(button_row(done, nullptr));
}

void ReadmeDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    place_dialog(this);
}

} // namespace installer

/*
 * Carries the installer's questions and progress to the user, converting between its callers'
 * std::string and Qt's QString. Questions block in a dialog's own event loop and return a value,
 * while the progress dialog stays open beside the caller's work and relies on processEvents being
 * run between steps. That dialog exists only once load_meter has succeeded; until then the
 * progress calls do nothing and cancel_requested answers false.
 */
#include "qt_install_ui.h"

#include "core/paths.h"
#include "dialogs.h"
#include "meter/meter.h"

#include <platform/module.h>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>

namespace installer {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

QtInstallUi::QtInstallUi() = default;

QtInstallUi::~QtInstallUi() {
    // The dialog's meter comes from the library: it goes before the library does.
    progress_.reset();
    platform::free_module(meter_library_);
}

// Builds the progress dialog around a meter made by the library found in the source directory.
// When the file or its symbol is missing, the result is false and no dialog is built.
bool QtInstallUi::load_meter(const std::string& source_dir) {
    const std::string path = join(source_dir, meter_library);
    meter_library_ = is_file(path) ? platform::load_module(path) : nullptr;
    auto create =
        reinterpret_cast<MeterCreate>(platform::module_symbol(meter_library_, meter_create_symbol));
    if (!create) return false;
    // The callback captures this, so the dialog must not outlive the object; the destructor resets
    // it first.
    progress_ = std::make_unique<ProgressDialog>(q(caption_), create(nullptr), [this] {
        return message(msg_confirm_cancel, message_text(msg_confirm_cancel), Buttons::yes_no) ==
               Answer::yes;
    });
    return true;
}

// Works before or after load_meter: a new dialog takes caption_, an existing one is retitled. An
// empty name brings back the default.
void QtInstallUi::set_app_name(const std::string& name) {
    caption_ = name.empty() ? message_caption : name;
    if (progress_) progress_->setWindowTitle(q(caption_));
}

std::optional<std::string> QtInstallUi::welcome(const std::string& proposed) {
    WelcomeDialog dialog(q(caption_), q(proposed));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.path().toStdString();
}

std::optional<std::string> QtInstallUi::disk_prompt(const std::string& label,
                                                    const std::string& source_dir) {
    DiskDialog dialog(q(caption_), q(label), q(source_dir), progress_.get());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.directory().toStdString();
}

Answer QtInstallUi::message(Message id, const std::string& text, Buttons buttons) {
    // The progress dialog is the parent only while visible; otherwise the box stands alone. The
    // title is the fixed message_caption, whatever set_app_name stored.
    QMessageBox box(QMessageBox::Information, message_caption, q(text), QMessageBox::NoButton,
                    progress_ && progress_->isVisible() ? progress_.get() : nullptr);
    box.setObjectName(QString::number(int(id)));
    switch (buttons) {
    case Buttons::ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::yes_no:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::retry_cancel:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::yes;
    case QMessageBox::No:
        return Answer::no;
    case QMessageBox::Retry:
        return Answer::retry;
    case QMessageBox::Cancel:
        return Answer::cancel;
    // Ok arrives here, having no case above. Any other unlisted result counts as the refusal: no
    // for yes_no, cancel for retry_cancel.
    default:
        return buttons == Buttons::ok       ? Answer::ok
               : buttons == Buttons::yes_no ? Answer::no
                                            : Answer::cancel;
    }
}

void QtInstallUi::show_progress(bool shown) {
    if (!progress_) return;
    if (shown) {
        progress_->reset();
        progress_->show();
    } else {
        progress_->hide();
    }
    QCoreApplication::processEvents();
}

void QtInstallUi::set_line(int control, const std::string& text) {
    if (progress_) progress_->set_line(control, q(text));
}

void QtInstallUi::set_meter_total(int total) {
    if (progress_) progress_->meter()->set_total(total);
}

void QtInstallUi::set_meter_position(int position) {
    if (progress_) progress_->meter()->set_position(position);
}

bool QtInstallUi::cancel_requested() {
    // Pending clicks are delivered before the state is read, so a working loop that polls this can
    // notice Cancel.
    QCoreApplication::processEvents();
    return progress_ && progress_->cancelled();
}

void QtInstallUi::show_readme(const std::string& text) {
    // The explicit length keeps text that follows an embedded NUL.
    ReadmeDialog dialog(q(caption_), QString::fromUtf8(text.data(), qsizetype(text.size())));
    dialog.exec();
}

bool QtInstallUi::start_program(const std::string& program, const std::vector<std::string>& args,
                                const std::string& working_dir) {
    QStringList list;
    for (const std::string& a : args) list << q(a);
    // True means the program was started; it runs on independently and its exit status is not
    // seen.
    return QProcess::startDetached(q(program), list, q(working_dir));
}

} // namespace installer

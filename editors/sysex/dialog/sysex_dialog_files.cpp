// Export and Import of the editor: the message as a ".sxd" text file.
#include "dialogs/message_presenter.h"
#include "model/messages.h"
#include "sysex/sxd_file.h"
#include "sysex_dialog.h"
#include "sysex_host.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace virella {

namespace {

constexpr const char* kFilter = "*.sxd";
// A text file of the largest message a chain holds, with room for blanks and line ends.
constexpr qint64 kMaxFileBytes = qint64(sysex::kMaxBytes) * 4 + 64;

// The two-argument arg() fills both places in one pass, so a "%1" within the path stays plain
// text.
void file_error(MessagePresenter& presenter, QWidget* owner, const QString& path, int error) {
    presenter.show(owner,
                   QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(std::strerror(error)), path),
                   "File Error", MessageButtons::ok, MessageIcon::exclamation);
}

} // namespace

// An empty name, or any answer but yes, returns before the file is opened, because opening
// truncates what it holds.
void SysexDialog::export_file() {
    const QString path = host_.save_name(this, "Save Sys. Ex. File", kFilter);
    if (path.isEmpty()) return;
    MessagePresenter& presenter = host_.presenter();
    if (QFileInfo::exists(path) &&
        presenter.show(this, QStringLiteral("Replace existing %1").arg(path), kMessageTitle,
                       MessageButtons::yes_no, MessageIcon::question) != answer_yes)
        return;
    const std::string text = sysex::write_sxd(data_);
    QFile f(path);
    // Cleared because open() may fail without setting errno, and a value left by an earlier call
    // would give the wrong reason. If it is still 0, EACCES stands in.
    errno = 0;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file_error(presenter, this, path, errno ? errno : EACCES);
        return;
    }
    const bool written = f.write(text.data(), qint64(text.size())) == qint64(text.size());
    f.close();
    // Writes are buffered, so a full disk may show only when close() flushes; the error is
    // therefore read after the close.
    if (!written || f.error() != QFileDevice::NoError)
        report_message(presenter, this, int(Msg::write_problem));
}

// A file that cannot be opened or read leaves the edited data as they were.
void SysexDialog::import_file() {
    const QString path = host_.open_name(this, "Open Sys. Ex. File", kFilter);
    if (path.isEmpty()) return;
    MessagePresenter& presenter = host_.presenter();
    QFile f(path);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) {
        file_error(presenter, this, path, errno ? errno : ENOENT);
        return;
    }
    // Checked before readAll() so that an oversized file is not loaded. It gets the same message
    // as data that read_sxd refuses as too long.
    if (f.size() > kMaxFileBytes) {
        report_message(presenter, this, int(Msg::out_of_memory));
        return;
    }
    const QByteArray text = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        report_message(presenter, this, int(Msg::read_problem));
        return;
    }
    sysex::SxdRead read = sysex::read_sxd(std::string_view(text.constData(), size_t(text.size())));
    if (!read.ok()) {
        report_message(
            presenter, this,
            int(read.error == sysex::SxdError::too_long ? Msg::out_of_memory : Msg::read_problem));
        return;
    }
    // Every refusal has returned by now, so only a complete read replaces the data. first_ goes
    // back to 0 before refill(), which fills the cells from that offset; the old one could lie
    // past the end of a shorter message.
    data_ = std::move(read.data);
    changed_ = true;
    first_ = 0;
    refill();
    show_length();
    update_scroll_range();
}

} // namespace virella

// New, open and save, and the questions about unsaved changes. A save that fails or is
// cancelled answers Cancel, so that nothing unsaved is lost behind it.
#include "frame.h"

#include "files/smf.h"
#include "files/songfile.h"
#include "frame/shell_messages.h"

#include <QFileInfo>

namespace virella {

namespace {
bool is_midi_name(const QString& path) {
    return path.endsWith(".mid", Qt::CaseInsensitive) ||
           path.endsWith(".midi", Qt::CaseInsensitive);
}
} // namespace

bool Frame::ask_save_changes(int message_number) {
    if (!document_.changed()) return true;
    const QString text = message_number ? QString::fromStdString(shell_message_text(message_number))
                                        : QStringLiteral("Save current changes?");
    const int answer = deps_.presenter.show(this, text, kMessageTitle,
                                            MessageButtons::yes_no_cancel, MessageIcon::question);
    if (answer == answer_cancel) return false;
    if (answer == answer_yes) return save_song();
    return true;
}

// The question that names the song, for a caller about to put it away: Yes saves, and a save
// that fails or is cancelled answers Cancel.
bool Frame::ask_save_with_name() {
    const QString name = QString::fromStdString(document_.file_name());
    const QString text =
        QStringLiteral("Save current changes: %1").arg(name.isEmpty() ? "(untitled)" : name);
    const int answer = deps_.presenter.show(this, text, kMessageTitle,
                                            MessageButtons::yes_no_cancel, MessageIcon::question);
    if (answer == answer_cancel) return false;
    if (answer == answer_yes) return save_song();
    return true;
}

void Frame::new_song() {
    if (!ask_save_changes(67)) return;
    document_.replace("", [](Song& s) {
        virella::new_song(s);
        s.song_position = 0;
        return true;
    });
    engine_->begin_song(true);
}

bool Frame::open_song(const QString& path) {
    begin_busy();
    FileResult result;
    const std::string name = path.toStdString();
    const bool ok = document_.replace(name, [&](Song& s) {
        result = is_midi_name(path) ? import_smf_file(s, name, ImportOptions{})
                                    : read_song_file(s, name);
        if (result.ok && !is_midi_name(path)) read_comments_file(s, name);
        return result.ok;
    });
    end_busy();
    for (const Notice& n : result.notices)
        deps_.presenter.show(
            this, QString::fromStdString(n.text),
            n.id == Msg::file_error ? "File Error" : kMessageTitle, MessageButtons::ok,
            n.id == Msg::file_error ? MessageIcon::exclamation : MessageIcon::none);
    if (ok) engine_->begin_song(true);
    return ok;
}

bool Frame::save_song() {
    if (document_.file_name().empty()) return save_song_as();
    const QString path = QString::fromStdString(document_.file_name());
    begin_busy();
    const FileResult r =
        is_midi_name(path) ? export_smf_file(document_.song(), path.toStdString(), ExportOptions{})
                           : write_song_file(document_.song(), path.toStdString());
    end_busy();
    for (const Notice& n : r.notices)
        deps_.presenter.show(this, QString::fromStdString(n.text), kMessageTitle,
                             MessageButtons::ok, MessageIcon::exclamation);
    if (!r.ok) {
        document_.mark_save_failed();
        return false;
    }
    document_.mark_saved(document_.file_name());
    return true;
}

bool Frame::save_song_as() {
    const QString path =
        deps_.chooser.save_name(this, QString::fromStdString(shell_message_text(msg_save_song)),
                                "Songs (*.sng *.SNG *.mid *.MID)");
    if (path.isEmpty()) return false;
    if (QFileInfo::exists(path)) {
        const int answer = deps_.presenter.show(
            this,
            QString::fromStdString(shell_message_text(msg_replace_existing)).replace("%s", path),
            kMessageTitle, MessageButtons::yes_no, MessageIcon::question);
        if (answer != answer_yes) return false;
    }
    const std::string before = document_.file_name();
    document_.set_file_name(path.toStdString());
    if (save_song()) {
        update_title();
        return true;
    }
    document_.set_file_name(before);
    return false;
}

} // namespace virella

// Autosave on the one-minute timer, into a backup beside the song, and the offer of a backup
// that a program which did not end normally left behind.
#include "frame.h"
#include "frame_record.h"

#include "files/songfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace virella {

QString FrameRecord::backup_path() const {
    const QString path = QString::fromStdString(autosave_path(frame_.document().file_name()));
    return QDir::current().absoluteFilePath(path);
}

void FrameRecord::autosave_minute() {
    if (!clock_.minute(user_)) return;
    if (!autosave_now()) retry_timer_.start();
}

// False when it must wait: a modal dialog is open (it may be editing the song) or a take
// runs (the song changes when it ends).
bool FrameRecord::autosave_now() {
    if (QApplication::activeModalWidget() || frame_.document().song().recording) return false;
    // A song without changes needs no backup: the file itself holds it.
    if (!frame_.document().changed()) return true;
    const QString path = backup_path();
    frame_.begin_busy();
    const FileResult r = write_song_file(frame_.document().song(), path.toStdString());
    frame_.end_busy();
    if (r.ok) {
        backup_written_ = true;
        note_backup({path.toStdString(), frame_.document().file_name()});
    }
    return true;
}

void FrameRecord::song_saved() {
    if (!backup_written_) return;
    const BackupNote note = noted_backup();
    if (!note.backup.empty()) QFile::remove(QString::fromStdString(note.backup));
    clear_backup_note();
    backup_written_ = false;
}

void FrameRecord::offer_backup() {
    const BackupNote note = noted_backup();
    if (note.backup.empty()) return;
    const QString backup = QString::fromStdString(note.backup);
    if (!QFileInfo::exists(backup)) {
        clear_backup_note();
        return;
    }
    const QString song =
        note.song.empty() ? QStringLiteral("(untitled)") : QString::fromStdString(note.song);
    const int answer = frame_.deps_.presenter.show(
        &frame_,
        QStringLiteral("Virella did not end normally. Recover the automatic backup of %1?")
            .arg(song),
        kMessageTitle, MessageButtons::yes_no, MessageIcon::question);
    if (answer == answer_yes && frame_.open_song(backup)) {
        // The recovered song keeps its own name and stays unsaved until the user saves it.
        frame_.document().set_file_name(note.song);
        frame_.document().engine_song().changed = true;
        frame_.update_title();
        backup_written_ = true; // the file stays until this song is saved or the program ends
        return;
    }
    QFile::remove(backup);
    clear_backup_note();
}

} // namespace virella

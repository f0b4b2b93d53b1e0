// The setup file (Save Setup 108, Read Setup 109, at start-up and exit) and the user settings
// (User Setup 611, at start-up).
#include "frame.h"
#include "frame_record.h"
#include "frame_tracks.h"

#include "dialogs/user_setup_dialog.h"
#include "files/file_dialog.h"
#include "files/file_io.h"
#include "frame/shell_messages.h"
#include "transport/transport_bar.h"

#include <platform/profile.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace virella {

// The same file is read at start-up and written at exit, and its folder is where the setup file
// dialog first opens.
QString FrameRecord::setup_path() const {
    return QDir(QString::fromStdString(platform::windows_directory())).filePath("virella.cfg");
}

void FrameRecord::load_user_settings() {
    user_ = read_user_settings();
    use_equipment();
}

// New and reset tracks take the user's default bank-select method.
void FrameRecord::use_equipment() {
    // The song keeps the method in one byte. Without the clamp a setting of 256 would wrap to
    // method 0; with it, 300 becomes 255 and -1 becomes 0.
    frame_.document().engine_song().default_bank_method =
        uint8_t(std::clamp(user_.equipment, 0, 255));
}

// The user settings come first because they set the song's default bank method. The result of the
// setup read is ignored: with no readable file the song keeps the settings it has. The minute
// timer starts last, after any backup has been offered.
void FrameRecord::at_start() {
    load_user_settings();
    read_setup_from(setup_path());
    offer_backup();
    minute_timer_.start();
}

// Both timers stop first, so that neither fires while the files are written and the backup is
// removed. The setup is written quietly: a failure at exit shows no message.
void FrameRecord::at_exit() {
    minute_timer_.stop();
    retry_timer_.stop();
    if (user_.save_settings) write_setup(setup_path(), true);
    if (user_.save_layout) frame_.write_layout_file(frame_.deps_.layout_path);
    // The user has answered for the song: its backup is not needed any more.
    const BackupNote note = noted_backup();
    // The note is fetched before it is cleared, since it holds the backup's path. When this window
    // wrote no backup, both the note and the file it names are left alone.
    if (!note.backup.empty() && backup_written_) QFile::remove(QString::fromStdString(note.backup));
    if (backup_written_) clear_backup_note();
}

// The data is built from the song together with the last known setup_. setup_ takes the new data
// only after a successful write, so a failed save leaves the earlier values as the base for the
// next one. `quiet` drops the messages but still returns false.
bool FrameRecord::write_setup(const QString& path, bool quiet) {
    frame_.begin_busy();
    const SetupData data = setup_from_song(frame_.document().engine_song(), setup_);
    const int err = write_setup_file(path.toStdString(), data);
    frame_.end_busy();
    if (err == 0) {
        setup_ = data;
        return true;
    }
    if (quiet) return false;
    // A full disk has a message of its own; other errors get a text made from the error number and
    // the path.
    if (err == ENOSPC) {
        frame_.report(msg_write_problem);
    } else {
        const QString text = QString::fromStdString(file_error_text(err, path.toStdString()));
        frame_.deps_.presenter.show(&frame_, text, "File Error", MessageButtons::ok,
                                    MessageIcon::exclamation);
    }
    return false;
}

// True when the song took the file's settings.
bool FrameRecord::read_setup_from(const QString& path) {
    frame_.begin_busy();
    const SetupRead r = read_setup_file(path.toStdString());
    frame_.end_busy();
    switch (r.status) {
    case SetupStatus::ok:
        break;
    // No message for a missing or short file, so a first start without virella.cfg goes on
    // silently. In each failing case the function returns before setup_ or the song is touched.
    case SetupStatus::missing:
    case SetupStatus::short_file:
        return false;
    case SetupStatus::wrong_version:
        frame_.report(kSetupWrongVersionId);
        return false;
    case SetupStatus::bad_values:
        frame_.report(msg_read_problem);
        return false;
    case SetupStatus::error:
        frame_.deps_.presenter.show(
            &frame_, QString::fromStdString(file_error_text(r.error, path.toStdString())),
            "File Error", MessageButtons::ok, MessageIcon::exclamation);
        return false;
    }
    setup_ = r.data;
    SongChange c;
    c.touches = touch_settings | touch_conductor;
    // Taking over a setup does not count as an edit of the song, so it does not mark the song as
    // changed.
    c.marks_changed = false;
    frame_.document().apply(c, [&](Song& s) {
        apply_setup(s, r.data);
        return true;
    });
    // The engine is told after apply(), when the song already holds the new settings.
    frame_.engine().send_song_settings();
    return true;
}

// The file dialog of the setup files: "*.CFG", the default name, a directory of their own.
QString FrameRecord::choose_setup_file(bool save, int caption) {
    // Filled in only while empty, so a directory remembered from an earlier use is kept. The
    // request gets the member's address rather than a copy.
    if (setup_dir_.isEmpty()) setup_dir_ = QFileInfo(setup_path()).absolutePath();
    FileRequest request;
    request.caption = QString::fromStdString(shell_message_text(caption));
    request.save = save;
    request.filter = "*.CFG";
    request.default_name = "VIRELLA.CFG";
    request.remembered_dir = &setup_dir_;
    const FileDialogResult r = frame_.deps_.chooser.run_file_dialog(&frame_, request);
    // An empty path stands for a cancelled dialog; both callers test for it and stop.
    return r.ok ? r.path : QString();
}

void FrameRecord::save_setup() {
    const QString path = choose_setup_file(true, 75);
    if (path.isEmpty()) return;
    if (QFileInfo::exists(path)) {
        // The message text carries a "%s", which is replaced by the chosen path.
        const QString text =
            QString::fromStdString(shell_message_text(msg_replace_existing)).replace("%s", path);
        if (frame_.deps_.presenter.show(&frame_, text, kMessageTitle, MessageButtons::yes_no,
                                        MessageIcon::question) != answer_yes)
            return;
    }
    write_setup(path, false);
}

void FrameRecord::read_setup() {
    const QString path = choose_setup_file(false, 76);
    // A failed read has shown its own message where one is due, so there is nothing left to do
    // here.
    if (path.isEmpty() || !read_setup_from(path)) return;
    // The song's events are as they were: unsaved edits stay marked as such.
    frame_.document().redraw_all(true);
    if (frame_.transport_) frame_.transport_->refresh();
    // The engine is set to the song's own position again, now that the conductor settings may have
    // changed.
    frame_.engine().set_position(frame_.document().song().song_position);
}

void FrameRecord::user_setup() {
    UserSetupValues v;
    v.save_layout = user_.save_layout != 0;
    v.save_settings = user_.save_settings != 0;
    v.autosave = user_.autosave != 0;
    v.interval = unsigned(user_.interval);
    v.equipment = user_.equipment;
    // A list already filled in is used as it stands; otherwise the names come from the bank
    // methods that were read at start-up.
    QStringList names = bank_method_names;
    if (names.isEmpty())
        for (const std::string& n : frame_.tracks().method_names())
            names << QString::fromStdString(n);
    UserSetupDialog dialog(v, names, &frame_);
    if (dialog.exec() != QDialog::Accepted) return;
    const UserSetupValues out = dialog.values();
    user_.save_layout = out.save_layout;
    user_.save_settings = out.save_settings;
    user_.autosave = out.autosave;
    user_.interval = int(out.interval);
    user_.equipment = out.equipment;
    // The new default method reaches the open song at once, without waiting for the next start.
    // Cancelling has returned above, with user_ and the stored settings unchanged.
    use_equipment();
    write_user_settings(user_);
}

} // namespace virella

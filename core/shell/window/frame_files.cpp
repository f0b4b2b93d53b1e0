// New, Open, Save, Save As and the questions about unsaved changes. A save that fails or is
// cancelled answers Cancel, so that nothing unsaved is lost behind it.
#include "frame_files.h"

#include "dialogs/comments_window.h"
#include "files/file_io.h"
#include "files/smf.h"
#include "files/songfile.h"
#include "frame.h"
#include "frame/shell_messages.h"
#include "frame_conductor.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <midiplx/types.h>

#include <cstring>

namespace virella {

namespace {

QString shell_text(int number) {
    return QString::fromStdString(shell_message_text(number));
}

// The first local file of a drag from a file manager, empty when it carries none.
QString dropped_file(const QMimeData* data) {
    // A drag may carry several URLs; folders, remote URLs and files that do not exist are skipped,
    // and the first regular local file wins.
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) return url.toLocalFile();
    return {};
}

} // namespace

void schedule_dialog_screenshot(Frame& frame); // frame_screenshot.cpp
void schedule_view_screenshot(Frame& frame);

// An empty path means cancelled and gives a result with ok still unset. For a chosen path, existed
// is looked up here because save_song_as() relies on it to decide whether to ask about replacing
// the file.
FileDialogResult FileChooser::run_file_dialog(QWidget* owner, const FileRequest& request) {
    const QString path = request.save ? save_name(owner, request.caption, request.filter)
                                      : open_name(owner, request.caption, request.filter);
    FileDialogResult r;
    if (path.isEmpty()) return r;
    r.ok = true;
    r.path = path;
    r.name = QFileInfo(path).fileName();
    r.existed = QFileInfo::exists(path);
    return r;
}

// The frame is the QObject parent and so deletes this object. Drops reach eventFilter() only
// because the frame accepts drops and has this object installed as its filter.
FrameFiles::FrameFiles(Frame& frame) : QObject(&frame), frame_(frame) {
    const QString here = QDir::currentPath();
    dirs = {here, here, here, here};
    frame_.setAcceptDrops(true);
    frame_.installEventFilter(this);
}

// Both helpers must exist before any of these commands runs, since the handlers use files_ and
// conductor_ without a test. The conductor adds its own entries to the same map, where a later
// entry for an identifier replaces an earlier one.
void Frame::install_file_commands() {
    files_ = new FrameFiles(*this);
    conductor_ = new FrameConductor(*this);
    handlers_[101] = [this] { files_->open_command(); };
    handlers_[102] = [this] { save_song(); };
    handlers_[103] = [this] { save_song_as(); };
    handlers_[702] = [this] { files_->comments(); };
    conductor_->install(handlers_);
    schedule_dialog_screenshot(*this);
    schedule_view_screenshot(*this);
}

bool Frame::tempo_dialog_open() const {
    // conductor_ is null until install_file_commands() has run, so the question can be asked
    // earlier and is answered with false.
    return conductor_ && conductor_->tempo_dialog() != nullptr;
}

bool Frame::ask_save_changes(int message_number) {
    // An unchanged song needs no question. Otherwise Cancel gives false, No gives true and leaves
    // the changes unsaved, and Yes gives whatever save_song() returns, so a caller may discard the
    // song only on true.
    if (!document_.changed()) return true;
    const QString text =
        message_number ? shell_text(message_number) : QStringLiteral("Save current changes?");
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
        // The qualified name picks the function of the namespace; unqualified, it would find this
        // member, Frame::new_song.
        virella::new_song(s);
        s.song_position = 0;
        return true;
    });
    edit_.regions.clear();
    engine_->begin_song(true);
}

void FrameFiles::open_command() {
    // The question comes before the file dialog, so Cancel there ends the command with no file
    // asked for.
    if (!frame_.ask_save_changes(67)) return;
    FileRequest request;
    request.caption = "Open Song or MIDI File";
    request.song = true;
    request.filter = kSongFilter;
    request.remembered_dir = &dirs.songs;
    const FileDialogResult r = frame_.deps_.chooser.run_file_dialog(&frame_, request);
    if (r.ok) frame_.open_file(r.path, true);
}

// The command line's song: a missing file is passed over without a message.
bool Frame::open_song(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    return open_file(path, false);
}

bool Frame::open_file(const QString& path, bool ask_import_options) {
    // The song is not replaced while the engine's clock runs. The test stands before the options
    // dialog, so the user is not asked for options that would then go unused.
    if (engine_->clock_running()) return false;
    const std::string name = path.toStdString();
    const bool midi = is_midi_file_name(name);
    // A reference to the options kept in files_: what the user sets here is still set at the next
    // import, and an import that does not ask uses the values as they stand.
    MidiFileOptionsDialog& o = files_->import_options;
    if (midi && ask_import_options && o.run(this, deps_.presenter) == 0) return false;
    const ImportOptions options{o.merge != 0, o.keep_tempo != 0, o.keep_meter != 0};
    begin_busy();
    FileResult result;
    // The edit function can only answer yes or no to the document, so the full result is kept
    // outside it. Its notices are needed below even when the file could not be read.
    const bool ok = document_.replace(name, [&](Song& s) {
        result = midi ? import_smf_file(s, name, options) : read_song_file(s, name);
        // Only a song file has a comments file beside it. The notices from reading that file are
        // added to the others, but its failure does not make the open fail.
        if (result.ok && !midi) {
            const FileResult comments = read_comments_file(s, name);
            result.notices.insert(result.notices.end(), comments.notices.begin(),
                                  comments.notices.end());
        }
        return result.ok;
    });
    end_busy();
    // Shown after end_busy(), so that the boxes do not wait for an answer in the busy state, and
    // before the test of ok, so that a failed open still tells its reason.
    for (const Notice& n : result.notices)
        deps_.presenter.show(
            this, QString::fromStdString(n.text),
            n.id == Msg::file_error ? "File Error" : kMessageTitle, MessageButtons::ok,
            n.id == Msg::file_error ? MessageIcon::exclamation : MessageIcon::none);
    if (!ok) return false;
    // Reached only with the new song in place: the directory is remembered, the song's time-code
    // offset goes to the manager, and then the engine begins the song.
    files_->dirs.songs = QFileInfo(path).absolutePath();
    files_->send_offset();
    engine_->begin_song(true);
    return true;
}

FrameFiles::Write FrameFiles::write_to(const QString& path) {
    const std::string name = path.toStdString();
    const Song& song = frame_.document_.song();
    FileResult r;
    if (is_midi_file_name(name)) {
        // Cancel returns before the file is touched, so an existing file of that name stays as it
        // was.
        if (export_options.run(&frame_, frame_.deps_.presenter) == 0) return Write::cancelled;
        const ExportOptions o{export_options.selected_only(), export_options.tempo != 0,
                              export_options.meter != 0};
        frame_.begin_busy();
        r = export_smf_file(song, name, o);
        frame_.end_busy();
    } else {
        // Must come before the write, so that the file gets the offset the manager holds now and
        // not the one the song was loaded with.
        take_offset();
        frame_.begin_busy();
        r = write_song_file(song, name);
        // The comments go beside the song when it has some or had a file of them before.
        if (r.ok && (song.comments[0] != 0 ||
                     QFileInfo::exists(QString::fromStdString(comments_path(name))))) {
            const FileResult c = write_comments_file(song, name);
            r.notices.insert(r.notices.end(), c.notices.begin(), c.notices.end());
        }
        frame_.end_busy();
    }
    for (const Notice& n : r.notices)
        frame_.deps_.presenter.show(&frame_, QString::fromStdString(n.text), kMessageTitle,
                                    MessageButtons::ok, MessageIcon::exclamation);
    return r.ok ? Write::done : Write::failed;
}

bool Frame::save_song() {
    // A song without a name has no file to go to, so Save becomes Save As.
    if (document_.file_name().empty()) return save_song_as();
    switch (files_->write_to(QString::fromStdString(document_.file_name()))) {
    case FrameFiles::Write::cancelled:
        return false;
    case FrameFiles::Write::failed:
        // Only a real failure is noted in the document; a cancelled write leaves its state alone.
        // Both return false, which stops a caller that was about to put the song away.
        document_.mark_save_failed();
        return false;
    case FrameFiles::Write::done:
        break;
    }
    document_.mark_saved(document_.file_name());
    return true;
}

// A failed or cancelled Save As keeps the song's name, so that the name always belongs to a
// file that holds the song.
bool Frame::save_song_as() {
    const QString current = QFileInfo(QString::fromStdString(document_.file_name())).fileName();
    FileRequest request;
    request.caption = shell_text(msg_save_song);
    request.save = true;
    request.song = true;
    // The filter follows the present name, so a song opened from a MIDI file is offered as one
    // again. An untitled song has an empty name here.
    request.filter = is_midi_file_name(current.toStdString()) ? kMidiFilter : kSongFilter;
    request.default_name = current;
    request.remembered_dir = &files_->dirs.songs;
    const FileDialogResult r = deps_.chooser.run_file_dialog(this, request);
    if (!r.ok) return false;
    // Asked before write_to(), which itself does not ask about an existing file. The message text
    // holds %s where the file name goes.
    if (r.existed) {
        const int answer =
            deps_.presenter.show(this, shell_text(msg_replace_existing).replace("%s", r.name),
                                 kMessageTitle, MessageButtons::yes_no, MessageIcon::question);
        if (answer != answer_yes) return false;
    }
    switch (files_->write_to(r.path)) {
    case FrameFiles::Write::cancelled:
        return false;
    case FrameFiles::Write::failed:
        document_.mark_save_failed();
        return false;
    case FrameFiles::Write::done:
        break;
    }
    // The new name is taken only now that the file is written, and the title bar, which shows the
    // song, is redrawn after it.
    document_.mark_saved(r.path.toStdString());
    update_title();
    return true;
}

// The four bytes go to four consecutive manager settings: byte 0 to MS_OFFSETHOURS, byte 3 to
// MS_OFFSETHOURS + 3. take_offset() reads them in the same order, so the two must change together.
void FrameFiles::send_offset() {
    if (!frame_.engine_->manager_open()) return;
    const std::array<uint8_t, 4>& o = frame_.document_.song().mtc_offset;
    for (int i = 0; i < 4; ++i)
        frame_.deps_.link.SETFLAGSMIDI(int16_t(MS_OFFSETHOURS + i), o[size_t(i)]);
}

// The offset is the manager's setting: the song file carries what the manager holds.
void FrameFiles::take_offset() {
    // With the manager closed there is nothing to read, and the song keeps the offset it has
    // instead of getting zeros.
    if (!frame_.engine_->manager_open()) return;
    std::array<uint8_t, 4> o{};
    for (int i = 0; i < 4; ++i)
        o[size_t(i)] = uint8_t(frame_.deps_.link.INFOMIDI(int16_t(MS_OFFSETHOURS + i)));
    SongChange c;
    c.marks_changed = false;
    frame_.document_.apply(c, [&](Song& s) {
        s.mtc_offset = o;
        return true;
    });
}

void FrameFiles::comments() {
    // At most one comments window is open: a second call brings it to the front. The QPointer
    // turns null when the window is destroyed, and the next call then makes a new one.
    if (comments_) {
        comments_->raise();
        comments_->activateWindow();
        return;
    }
    const Song& s = frame_.document_.song();
    // The bounded length keeps the read inside the array even when the text fills it with no
    // terminating zero.
    const QByteArray text(s.comments.data(), qsizetype(strnlen(s.comments.data(), kCommentsSize)));
    comments_ = new CommentsWindow(
        text, frame_.deps_.presenter,
        [this](const QByteArray& kept) {
            SongChange c;
            c.touches = touch_settings;
            frame_.document_.apply(c, [&](Song& song) {
                // Clearing first removes the tail of a longer old text: "xy" kept over "abcdef"
                // must give "xy" and not "xycdef". Text beyond kMaxCommentChars is cut off.
                song.comments.fill(0);
                std::memcpy(song.comments.data(), kept.constData(),
                            size_t(std::min<qsizetype>(kept.size(), kMaxCommentChars)));
                return true;
            });
        },
        &frame_);
    comments_->show();
}

// A song or MIDI file dropped from a file manager opens as Open would, after its question.
bool FrameFiles::eventFilter(QObject* watched, QEvent* event) {
    // Returning false lets an event go on to its normal handling. Drag-enter and drop events of
    // the frame return true below even without a usable file, so they end here.
    if (watched != &frame_) return false;
    if (event->type() == QEvent::DragEnter) {
        auto* e = static_cast<QDragEnterEvent*>(event);
        if (!dropped_file(e->mimeData()).isEmpty()) e->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* e = static_cast<QDropEvent*>(event);
        const QString path = dropped_file(e->mimeData());
        if (path.isEmpty()) return true;
        e->acceptProposedAction();
        // The clock is tested first because open_file() would refuse anyway, and the user should
        // not be asked to save for nothing.
        if (!frame_.engine_->clock_running() && frame_.ask_save_changes(67))
            frame_.open_file(path, true);
        return true;
    }
    return false;
}

} // namespace virella

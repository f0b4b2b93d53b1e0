/*
 * Carries out the Track menu's commands on the song. run() maps a command id to a method, which
 * checks the selection, asks its questions through the host's dialogs and presenter, and then
 * makes its change inside edit(). There the change goes to the document as a function together
 * with a record of what it touches. Error messages wait until edit() has returned, so no message
 * box opens in the middle of a change.
 */
#include "track_commands.h"

#include "dialogs/message_presenter.h"
#include "track_sheet_view.h"
#include "tracksheet/separate_adapter.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cerrno>
#include <cstring>

namespace virella {

namespace {
const char* kOnlyOne = "Only one track can be selected.";
const char* kZeroFirst = "Zero not allowed in first position. Please specify a track.";
const char* kOutOfMemory = "Out of Memory";
const char* kTooMany = "Too many events.";

// Gives 0-based tracks in rising order, or an empty list when none is selected. Callers take this
// copy before edit(), so the change works on a fixed set of tracks.
std::vector<int> every_selected(const Song& s) {
    std::vector<int> out;
    for (int t = 0; t < kTracks; ++t)
        if (s.trkinfo[size_t(t)].selected) out.push_back(t);
    return out;
}
} // namespace

// True means the id belongs to this menu, not that anything changed: a cancelled or refused
// command returns true as well.
bool TrackCommands::run(uint16_t id) {
    switch (id) {
    case 501:
        erase(false);
        return true;
    case 502:
        erase(true);
        return true;
    case 503:
        status();
        return true;
    case 504:
        links();
        return true;
    case 505:
        copy();
        return true;
    case 506:
        merge();
        return true;
    case 507:
        select();
        return true;
    case 508:
        save_mute_map();
        return true;
    case 509:
        load_mute_map();
        return true;
    case 510:
        separate();
        return true;
    case 511:
        strip();
        return true;
    default:
        return false;
    }
}

// Returns -1 when two or more tracks are selected. Otherwise the answer is the current track,
// whether or not it is the selected one, with 0 in place of a current track out of range.
int TrackCommands::single_track() const {
    int count = 0;
    for (const TrkInfo& t : song().trkinfo) count += t.selected != 0;
    if (count > 1) return -1;
    const int c = song().current_track;
    return c >= 0 && c < kTracks ? c : 0;
}

int TrackCommands::only_one() {
    const int t = single_track();
    if (t < 0)
        host_.presenter().show(owner_, kOnlyOne, kMessageTitle, MessageButtons::ok,
                               MessageIcon::none);
    return t;
}

// Anything but Yes counts as a refusal, including a closed box if the presenter reports that as
// another answer.
bool TrackCommands::ask(const QString& text, const QString& title, int icon) {
    return host_.presenter().show(owner_, text, title, MessageButtons::yes_no, MessageIcon(icon)) ==
           answer_yes;
}

void TrackCommands::report(int, const QString& text) {
    host_.presenter().show(owner_, text, kMessageTitle, MessageButtons::ok, MessageIcon::none);
}

// The two-argument arg() fills both places in one pass, so a percent sign followed by a digit in
// the path is not taken for a placeholder.
void TrackCommands::file_error(const QString& path, int error) {
    host_.presenter().show(
        owner_, QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(std::strerror(error)), path),
        "File Error", MessageButtons::ok, MessageIcon::exclamation);
}

// Callers capture locals by reference and read them straight after this call, so apply() has to
// run the change before it returns. The change functions return false when they have nothing to
// keep, such as after a failed copy.
bool TrackCommands::edit(const char* label, unsigned touches, std::vector<int> tracks,
                         bool restructures, const std::function<bool(Song&)>& change) {
    SongChange c;
    c.touches = touches;
    c.tracks = std::move(tracks);
    c.label = label;
    c.restructures = restructures;
    return host_.document().apply(c, change);
}

// Erase and Kill share the question, the selection and the touched parts; they differ in the label
// and in the function run for each track.
void TrackCommands::erase(bool kill) {
    if (host_.playing()) return;
    if (!ask("Are You Sure?", "Warning", int(MessageIcon::question))) return;
    const std::vector<int> sel = every_selected(song());
    edit(kill ? "Kill" : "Erase", touch_events | touch_tracks | touch_names, sel, true,
         [&](Song& s) {
             for (int t : sel) kill ? kill_sheet_track(s, t) : erase_sheet_track(s, t);
             return true;
         });
}

void TrackCommands::status() {
    if (host_.playing()) return;
    const std::vector<int> sel = every_selected(song());
    const int single = single_track();
    // With several tracks selected there is no single status to show, so the dialog opens on 1,
    // Play. The answer goes to the selected tracks, not to the track the preset came from.
    const int initial = single >= 0 ? song().trkinfo[size_t(single)].play_status : 1;
    const auto st = host_.dialogs().status(owner_, initial);
    if (!st) return;
    edit("Status", touch_tracks, sel, false, [&](Song& s) {
        for (int t : sel) s.trkinfo[size_t(t)].play_status = uint8_t(*st);
        return true;
    });
}

void TrackCommands::links() {
    const int t = only_one();
    if (t < 0 || host_.playing()) return;
    const auto list = host_.dialogs().links(owner_, LinksList::from(song().trkinfo[size_t(t)]));
    if (!list) return;
    // The dialog refuses a list that starts with 0; this holds even for a dialog that did not.
    if (list->first_is_zero()) {
        report(116, kZeroFirst);
        return;
    }
    edit("Links", touch_tracks, {t}, true, [&](Song& s) {
        list->store(s.trkinfo[size_t(t)]);
        return true;
    });
}

// Choosing the source as its own destination ends the command quietly. The question about existing
// events comes before edit(), so a No leaves the song untouched.
void TrackCommands::copy() {
    const int src = only_one();
    if (src < 0) return;
    const auto dst = host_.dialogs().select_track(owner_, song(), 0);
    if (!dst || *dst == src) return;
    // Copy replaces the destination's events: a track in use is not lost without a question.
    if (!song().patinfo[size_t(*dst)].empty() &&
        !ask(QStringLiteral("Track %1 holds events. Replace them?").arg(*dst + 1), kMessageTitle,
             int(MessageIcon::question)))
        return;
    // Set inside the change and read after it; it stays none if the change never runs, and then no
    // error is shown.
    Msg result = Msg::none;
    edit("Copy", touch_events | touch_tracks | touch_names, {*dst}, true, [&](Song& s) {
        result = copy_track(s, src, *dst);
        return result == Msg::none;
    });
    if (result != Msg::none) report(72, kOutOfMemory);
}

void TrackCommands::merge() {
    const int src = only_one();
    if (src < 0) return;
    const auto dst = host_.dialogs().select_track(owner_, song(), 0);
    // An empty source or a track merged into itself has nothing to add and ends without a message.
    if (!dst || *dst == src || song().patinfo[size_t(src)].empty()) return;
    // Refused before the command starts, so that no undo step is taken for it.
    if (song().patinfo[size_t(src)].num_events() + song().patinfo[size_t(*dst)].num_events() - 1 >
        kMaxEvents) {
        report(15, kTooMany);
        return;
    }
    Msg result = Msg::none;
    edit("Merge", touch_events, {*dst}, true, [&](Song& s) {
        result = merge_track(s, src, *dst);
        return result == Msg::none;
    });
    // The count was checked above, but merge_track() can still refuse, and its two kinds of
    // failure need different texts.
    if (result == Msg::too_many_events)
        report(15, kTooMany);
    else if (result != Msg::none)
        report(72, kOutOfMemory);
}

void TrackCommands::select() {
    const int single = single_track();
    const int pre = single >= 0 ? single : 0;
    const auto chosen = host_.dialogs().select_track(owner_, song(), pre);
    // Cancel falls back to the preselected track, so select_one() is called either way. Without a
    // sheet the choice has no effect.
    if (sheet_) sheet_->select_one(chosen.value_or(pre));
}

// Spreads the source's events over a run of tracks that starts at the chosen one. The length of
// the run comes from separate_span(), and the same run serves for the in-use check and the list of
// touched tracks.
void TrackCommands::separate() {
    const int src = only_one();
    if (src < 0) return;
    const auto first = host_.dialogs().select_track(owner_, song(), 0);
    if (!first || song().patinfo[size_t(src)].empty()) return;
    const int span = separate_span(*first);
    bool in_use = false;
    for (int t = *first; t < *first + span; ++t)
        in_use = in_use || !song().patinfo[size_t(t)].empty();
    if (in_use && !ask("One or more destination tracks are in use. Do wish to continue?",
                       kMessageTitle, int(MessageIcon::question)))
        return;
    std::vector<int> touched;
    for (int t = *first; t < *first + span; ++t) touched.push_back(t);
    // A scratch copy: the destination range may hold the source itself.
    const std::vector<Event> events = song().patinfo[size_t(src)].events;
    // Carries the outcome out of the change: 0 makes it return false, and a negative value is
    // reported as lack of memory once edit() is done.
    int filled = 0;
    edit("Separate", touch_events | touch_tracks | touch_names, touched, true, [&](Song& s) {
        filled = separate_channels(s, events, *first);
        return filled != 0;
    });
    if (filled < 0) report(72, kOutOfMemory);
}

void TrackCommands::strip() {
    const auto choice = host_.dialogs().strip(owner_, strip_last_);
    if (!choice) return;
    // Kept as soon as the dialog is accepted, even if no event matches, so the next Strip opens
    // with the same kind and channel.
    strip_last_ = *choice;
    const std::vector<int> sel = every_selected(song());
    edit("Strip", touch_events, sel, true, [&](Song& s) {
        // Adds up the events removed over all selected tracks; a total of 0 returns false, as the
        // song is then unchanged.
        uint32_t removed = 0;
        for (int t : sel) removed += strip_track(s, t, choice->kind, choice->channel);
        return removed > 0;
    });
}

void TrackCommands::save_mute_map() {
    const QString path = host_.dialogs().save_name(owner_, "Save Mute Map", "*.MUT");
    if (path.isEmpty()) return;
    if (QFileInfo::exists(path) && !ask(QStringLiteral("Replace existing %1").arg(path),
                                        kMessageTitle, int(MessageIcon::question)))
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<uint8_t> bytes = mute_map_bytes(song());
    QFile f(path);
    // A short write counts as a failure too, so the number of bytes written is compared with the
    // number wanted.
    const bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
                        qint64(bytes.size());
    // Read before close(), which may itself change errno. If it is 0 despite a failure, EIO stands
    // in, so the message still names an error.
    const int error = errno;
    f.close();
    // The normal pointer is back before an error box can open, as the user has to click in it.
    QGuiApplication::restoreOverrideCursor();
    if (!ok) file_error(path, error ? error : EIO);
}

void TrackCommands::load_mute_map() {
    if (host_.playing()) return;
    const QString path = host_.dialogs().open_name(owner_, "Open Mute Map File", "*.MUT");
    if (path.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        file_error(path, errno ? errno : ENOENT);
        return;
    }
    // Reads 128 bytes at most and ignores the rest of a longer file; a shorter one passes on just
    // the bytes it has, and apply_mute_map() judges them. When that returns 0, the change returns
    // false.
    const QByteArray data = f.read(128);
    const std::vector<uint8_t> bytes(data.begin(), data.end());
    // The statuses decide what plays: a loaded map is a change of the song.
    edit("Load Mute Map", touch_tracks, {}, true,
         [&](Song& s) { return apply_mute_map(s, bytes) > 0; });
}

} // namespace virella

// The system-exclusive editor in the frame: its host on the song document, the engine's
// immediate client and the program's file dialogs.
#include "frame.h"
#include "frame_tracks.h"
#include "sysex/sysex_event.h"
#include "sysex_dialog.h"
#include "sysex_host.h"
#include "view_plugins.h"

#include <algorithm>
#include <memory>

namespace virella {

namespace {

// Data bytes per store into the immediate ring: small enough to fit beside what it holds.
constexpr size_t kSendPiece = 256;

// The immediate client's ring takes a system-exclusive message as an F0 record, its data as
// bytes that continue it, and the F7 as a record of its own.
bool send_exclusive(Engine& engine, std::span<const uint8_t> message, uint8_t port) {
    if (message.size() < 2 || !engine.send_immediate(message.first(1), port)) return false;
    const std::span<const uint8_t> data = message.subspan(1, message.size() - 2);
    bool whole = true;
    for (size_t i = 0; whole && i < data.size(); i += kSendPiece)
        whole = engine.send_immediate(data.subspan(i, std::min(kSendPiece, data.size() - i)), port);
    // An F7 even after a piece that did not go, so that the port leaves the exclusive state.
    return engine.send_immediate(message.last(1), port) && whole;
}

class FrameSysexHost : public SysexHost {
  public:
    // index npos: a new message for the track.
    FrameSysexHost(Frame& frame, int track, size_t index)
        : frame_(frame), track_(track), index_(index) {}

    MessagePresenter& presenter() override { return frame_.tracks().presenter(); }
    QString open_name(QWidget* owner, const QString& title, const QString& filter) override {
        return frame_.tracks().dialogs().open_name(owner, title, filter);
    }
    QString save_name(QWidget* owner, const QString& title, const QString& filter) override {
        return frame_.tracks().dialogs().save_name(owner, title, filter);
    }
    void beep() override { frame_.beep(); }
    bool send(std::span<const uint8_t> message) override {
        const uint8_t port = frame_.document().song().trkinfo[size_t(track_)].port;
        return send_exclusive(frame_.engine(), message, port);
    }
    bool commit(const sysex::SysexData& data, uint32_t time) override;
    bool committed() const { return committed_; }

  private:
    Frame& frame_;
    int track_;
    size_t index_;
    bool committed_ = false;
};

// One command labelled "Edit", whose undo snapshot holds the event's old data: the document
// takes it before the edit runs. A track that is not selected is not in the document's
// snapshot, so it gets its own.
bool FrameSysexHost::commit(const sysex::SysexData& data, uint32_t time) {
    SongDocument& doc = frame_.document();
    const Song& song = doc.song();
    if (doc.clock_running()) {
        frame_.beep();
        return false;
    }
    const bool selected = song.trkinfo[size_t(track_)].selected != 0;
    SongChange c;
    c.touches = touch_events;
    c.tracks = {track_};
    c.from =
        index_ == npos ? time : std::min(time, song.patinfo[size_t(track_)].events[index_].time);
    c.label = "Edit";
    c.restructures = true;
    if (!selected) {
        doc.take_snapshot(c.label, {track_});
        c.label.clear();
    }
    Msg failure = Msg::none;
    const bool done = doc.apply(c, [&](Song& s) {
        failure = sysex::replace_sysex_event(s, track_, index_, data, time);
        return failure == Msg::none;
    });
    if (!done) {
        if (!selected) doc.history().drop_last();
        if (failure != Msg::none)
            frame_.report(int(failure));
        else
            frame_.beep();
        return false;
    }
    committed_ = true;
    return true;
}

SysexDialog::Setup setup_for(const Song& song, int track, size_t index) {
    SysexDialog::Setup s;
    if (index != npos) {
        const Event& e = song.patinfo[size_t(track)].events[index];
        s.data = sysex::SysexData::from_chain(song.sysex, sysex_handle(e));
        s.time = e.time;
    }
    s.meters = song.metermap;
    s.resolution = song.songinfo.resolution;
    return s;
}

bool is_exclusive_event(const Song& song, int track, size_t index) {
    if (track < 0 || track >= kTracks) return false;
    const std::vector<Event>& ev = song.patinfo[size_t(track)].events;
    return index + 1 < ev.size() && ev[index].status == SYSEX;
}

} // namespace

bool edit_system_exclusive(Frame& frame, QWidget* owner, int track, size_t index) {
    const Song& song = frame.document().song();
    if (!is_exclusive_event(song, track, index)) return false;
    FrameSysexHost host(frame, track, index);
    SysexDialog dialog(host, setup_for(song, track, index), owner ? owner : &frame);
    dialog.exec();
    return host.committed();
}

// Over the frame and returning at once: the first system-exclusive event of the song, or a new
// message for track 1 when the song has none.
bool open_sysex_dialog(Frame& frame, const QString& name) {
    if (name != QLatin1String("SYSEXEDIT")) return false;
    const Song& song = frame.document().song();
    int track = 0;
    size_t index = npos;
    for (int t = 0; t < kTracks && index == npos; ++t) {
        const std::vector<Event>& ev = song.patinfo[size_t(t)].events;
        const auto it =
            std::find_if(ev.begin(), ev.end(), [](const Event& e) { return e.status == SYSEX; });
        if (it != ev.end()) {
            track = t;
            index = size_t(it - ev.begin());
        }
    }
    auto host = std::make_shared<FrameSysexHost>(frame, track, index);
    auto* dialog = new SysexDialog(*host, setup_for(song, track, index), &frame);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QObject::destroyed, [host] {});
    dialog->open();
    return true;
}

} // namespace virella

/*
 * Gives the track sheet, the Track menu and the instrument dialog their access to the song
 * document, the engine, the MIDI manager and the message boxes, mostly by passing calls on to the
 * frame. Frame::add_track_handlers() creates the object and has to run before
 * Frame::make_track_sheet(), which reads the bank methods and the instrument database and then
 * builds the sheet. The methods read there are shared with the engine, and both send() and
 * audition() check a bank select against them before asking the engine to send it.
 */
#include "frame_tracks.h"

#include "dialogs/key_signature_dialog.h"
#include "frame.h"
#include "frame/command_table.h"
#include "frame_record.h"
#include "help_window.h"
#include "qt_track_dialogs.h"
#include "track_sheet_view.h"
#include "transport/transport_bar.h"
#include "window_main.h"

#include <QDir>

namespace virella {

// commands_ is built before sheet_, methods_, database_, places_ and names_, following the order
// in the class, so the TrackCommands constructor must not call back into the host for any of
// these.
FrameTracks::FrameTracks(Frame& frame) : frame_(frame), commands_(*this, &frame) {
    qt_dialogs_ = std::make_unique<QtTrackDialogs>(
        frame.deps_.presenter,
        [&frame](QWidget* w, const QString& t, const QString& f) {
            return frame.deps_.chooser.open_name(w, t, f);
        },
        [&frame](QWidget* w, const QString& t, const QString& f) {
            return frame.deps_.chooser.save_name(w, t, f);
        });
    places_.config_dir = config_directory();
    // The installed instruments lie beside the help folder: a help_dir of "/x/help" leads to
    // "/x/help/../instruments", that is "/x/instruments".
    places_.data_dir = QDir(frame.deps_.help_dir).filePath("../instruments").toStdString();
}

FrameTracks::~FrameTracks() = default;

// Refused bank methods are reported one message each and do not stop the loading; the accepted
// ones stay in use.
void FrameTracks::load_start_up_files() {
    std::vector<std::string> refused;
    methods_ = read_bank_methods(places_.read_path("banksel.mac"), &refused);
    for (const std::string& text : refused)
        presenter().show(&frame_, QString::fromStdString(text), kMessageTitle, MessageButtons::ok,
                         MessageIcon::exclamation);
    // The engine receives the address of the list inside methods_, not of a temporary, so this
    // object must stay alive for as long as the engine uses the list.
    frame_.engine().set_bank_methods(&methods_.list);
    // A song may name its own database; an empty name means "instrmnt.db".
    const std::string name(document().song().instrument_db.data());
    const DbResult r = database_.load(places_.read_path(name.empty() ? "instrmnt.db" : name));
    if (!r.ok)
        presenter().show(&frame_, QString::fromStdString(r.text), "File Error", MessageButtons::ok,
                         MessageIcon::exclamation);
}

// The commands exist before the sheet does and learn of it here.
TrackSheetView* FrameTracks::make_sheet() {
    sheet_ = new TrackSheetView(*this);
    commands_.set_sheet(sheet_);
    return sheet_;
}

SongDocument& FrameTracks::document() {
    return frame_.document();
}

MessagePresenter& FrameTracks::presenter() {
    return frame_.deps_.presenter;
}

TrackDialogs& FrameTracks::dialogs() {
    return override_ ? *override_ : *qt_dialogs_;
}

bool FrameTracks::playing() {
    return frame_.engine().clock_running();
}

// At least 1, even with the manager closed or without ports, whereas output_names() returns an
// empty list then. Callers cannot take the two counts as equal.
int FrameTracks::output_ports() {
    if (!frame_.engine().manager_open()) return 1;
    return std::max(1, int(frame_.deps_.link.INFOMIDI(MS_OUTPORTCOUNT)));
}

std::vector<std::string> FrameTracks::output_names() {
    std::vector<std::string> out;
    if (!frame_.engine().manager_open()) return out;
    ManagerLink& link = frame_.deps_.link;
    const int ports = int(link.INFOMIDI(MS_OUTPORTCOUNT));
    for (int p = 0; p < ports && p < MIDIPLX_MAX_PORTS; ++p) {
        // Zeroed beforehand, so the text is empty if the call writes no name. A name "Synth" with
        // number 2 gives "Synth Output 2".
        char name[16] = {};
        const int16_t number = link.GETMIDIPORTNAME(name, int16_t(p), 0);
        out.push_back(std::string(name) + " Output " + std::to_string(number));
    }
    return out;
}

// `track` must be a valid index into the song's trkinfo. Values other than the bank are looked up
// by the engine from the track number.
void FrameTracks::send(int track, StepSend what) {
    Engine& e = frame_.engine();
    const TrkInfo& t = document().song().trkinfo[size_t(track)];
    switch (what) {
    case StepSend::program:
        e.send_program(track);
        return;
    case StepSend::volume:
        e.send_volume(track);
        return;
    case StepSend::pan:
        e.send_pan(track);
        return;
    case StepSend::bank_and_program: {
        // The records are built only to learn whether the method refuses the bank or yields
        // nothing to send; the engine does the sending from the same port, channel, bank and
        // method.
        const BankBytes b = bank_select_records(methods_, t.bank_method, t.channel, t.bank, t.port);
        if (!b.refusal.empty()) {
            presenter().show(&frame_, QString::fromStdString(b.refusal), kMessageTitle,
                             MessageButtons::ok, MessageIcon::exclamation);
            return;
        }
        if (!b.records.empty()) e.send_bank_select(t.port, t.channel, t.bank, t.bank_method);
        return;
    }
    case StepSend::none:
        return;
    }
}

// With several tracks selected the inputs take no channel; otherwise they follow the current
// track's channel and echo to its port.
void FrameTracks::route_input() {
    Engine& e = frame_.engine();
    if (!e.manager_open()) return;
    int selected = 0;
    // Any nonzero mark counts as one track. None or one selected goes to route_echo(); from two
    // on, each input port is set to channel -1 below.
    for (const TrkInfo& t : document().song().trkinfo) selected += t.selected != 0;
    if (selected <= 1) {
        e.route_echo();
        return;
    }
    ManagerLink& link = frame_.deps_.link;
    const int ports = int(link.INFOMIDI(MS_INPORTCOUNT));
    for (int p = 0; p < ports && p < MIDIPLX_MAX_PORTS; ++p) link.SETMIDIINCHANNEL(int16_t(p), -1);
}

void FrameTracks::follow(int track) {
    document().follow(track);
}

void FrameTracks::command(uint16_t id) {
    frame_.command(id);
}

// An id that is not in the command table counts as disabled.
bool FrameTracks::command_enabled(uint16_t id) {
    const CommandInfo* c = find_command(id);
    return c && menu_enabled(*c, frame_.menu_facts());
}

void FrameTracks::help(int context) {
    frame_.help()->show_context(context);
}

// False when there is no transport bar, so the caller can still use the key itself.
bool FrameTracks::transport_key(QKeyEvent& event) {
    return frame_.transport() && frame_.transport()->handle_key(event);
}

void FrameTracks::instrument_dialog(QWidget* owner) {
    InstrumentDialog dialog(*this, owner);
    dialog.exec();
}

// Plays from the values in `t`, not from a track of the song, so a choice can be heard before it
// is stored. A refused bank shows its message, but the program change below still goes out.
void FrameTracks::audition(const TrkInfo& t) {
    Engine& e = frame_.engine();
    const BankBytes b = bank_select_records(methods_, t.bank_method, t.channel, t.bank, t.port);
    if (!b.refusal.empty())
        presenter().show(&frame_, QString::fromStdString(b.refusal), kMessageTitle,
                         MessageButtons::ok, MessageIcon::exclamation);
    else if (!b.records.empty())
        e.send_bank_select(t.port, t.channel, t.bank, t.bank_method);
    // Channel and patch count from 1, and 0 means none is set, so nothing is sent then. MIDI
    // counts from 0: channel 10 with patch 5 becomes the bytes 0xC9 0x04.
    if (t.channel && t.patch) {
        const uint8_t program[2] = {uint8_t(0xC0 | (t.channel - 1)), uint8_t(t.patch - 1)};
        e.send_immediate(program, t.port);
    }
}

// The configuration directory is listed first, and a name found in both directories appears once.
QStringList FrameTracks::database_files() {
    QStringList names;
    for (const std::string& dir : {places_.config_dir, places_.data_dir})
        for (const QString& n : QDir(QString::fromStdString(dir)).entryList({"*.db"}, QDir::Files))
            if (!names.contains(n)) names << n;
    return names;
}

void FrameTracks::file_error(const std::string& text) {
    presenter().show(&frame_, QString::fromStdString(text), "File Error", MessageButtons::ok,
                     MessageIcon::exclamation);
}

void FrameTracks::beep() {
    frame_.beep();
}

void FrameTracks::set_key(int key) {
    SongChange c;
    c.touches = touch_settings | touch_events;
    c.label = "Key";
    document().apply(c, [&](Song& s) {
        s.songinfo.key = uint16_t(key);
        return true;
    });
    // Brings the cached names up to date at once; a view asking during apply() is served by the
    // comparison in note_names().
    names_.set_key(key);
}

// Compares keys on each call, so the names follow the song however its key was changed.
const NoteNames& FrameTracks::note_names() {
    const int key = document().song().songinfo.key;
    if (key != names_.key()) names_.set_key(key);
    return names_;
}

void FrameTracks::key_signature() {
    const auto key = run_key_signature_dialog(&frame_, document().song().songinfo.key);
    // Tests whether the dialog gave an answer, not the key's value: a key of 0 is set too.
    if (key) set_key(*key);
}

// ---- The frame's hooks

void Frame::add_track_handlers() {
    tracks_ = std::make_unique<FrameTracks>(*this);
    // `id` is captured by value, so each handler keeps its own command number.
    for (uint16_t id = 501; id <= 511; ++id)
        handlers_[id] = [this, id] { tracks_->commands().run(id); };
    handlers_[605] = [this] { tracks_->key_signature(); };
}

ViewWindow* Frame::make_track_sheet() {
    // Read before the sheet is built, so it finds the methods and the database in place.
    tracks_->load_start_up_files();
    return tracks_->make_sheet();
}

// The user's EQUIPMENT setting.
int FrameTracks::default_method() {
    // Read afresh on each call, so a change in User Setup counts from the next one.
    return frame_.record_parts().user().equipment;
}

} // namespace virella

// What the track sheet and the Track menu ask of the program around them: the song document,
// the manager's state, the sends at once on a track's output, the other views, and the
// dialogs and file names, so that a test answers them without modal loops.
#pragma once
#include "document/song_document.h"
#include "tracksheet/links_list.h"
#include "tracksheet/sheet_cells.h"
#include "tracksheet/track_ops.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

class QKeyEvent;
class QWidget;

namespace virella {

class MessagePresenter;

struct StripChoice {
    StripKind kind = StripKind::note;
    int channel = 0; // 0 = ALL
};

// A numeric cell's dialog: the value and, where the dialog has one, its Enable check.
struct ValueChoice {
    int value = 0;
    bool enabled = true;
};

class TrackDialogs {
  public:
    virtual ~TrackDialogs() = default;
    // TRKSELECT: one of the 64 tracks (0-based), nothing on Cancel.
    virtual std::optional<int> select_track(QWidget* owner, const Song& song, int preselected) = 0;
    virtual std::optional<StripChoice> strip(QWidget* owner, const StripChoice& last) = 0;
    // LINKS: the list to store after an OK it accepted.
    virtual std::optional<LinksList> links(QWidget* owner, const LinksList& list) = 0;
    // TRKSTATUS: 1 Play or 2 Mute.
    virtual std::optional<int> status(QWidget* owner, int initial) = 0;
    // TRKMODE: 0 Linear, 1 Loop, 2 Link.
    virtual std::optional<int> mode(QWidget* owner, int initial) = 0;
    // TRKNAME for one track.
    virtual std::optional<std::string> name(QWidget* owner, const std::string& initial) = 0;
    // TRKPORT: the index of one of the output entries ("%s Output %d"), nothing on Cancel.
    virtual std::optional<int> port(QWidget* owner, const std::vector<std::string>& outputs,
                                    int initial) = 0;
    // The dialog of a numeric column (Chan, Pitch, Bank, Patch, Vol, Pan).
    virtual std::optional<ValueChoice> value(QWidget* owner, int column, const ValueChoice& initial,
                                             int output_ports) = 0;
    virtual QString open_name(QWidget* owner, const QString& title, const QString& filter) = 0;
    virtual QString save_name(QWidget* owner, const QString& title, const QString& filter) = 0;
};

class SheetHost {
  public:
    virtual ~SheetHost() = default;
    virtual SongDocument& document() = 0;
    virtual MessagePresenter& presenter() = 0;
    virtual TrackDialogs& dialogs() = 0;
    virtual bool playing() = 0;
    virtual int output_ports() = 0;
    // One entry per manager output port: its device's name and its number on that device.
    virtual std::vector<std::string> output_names() = 0;
    // The message a change of the track's value calls for, sent at once on its output.
    virtual void send(int track, StepSend what) = 0;
    // The manager's inputs follow the current track and the selection.
    virtual void route_input() = 0;
    // The other views follow the current track.
    virtual void follow(int track) = 0;
    // A frame command (the pop-up menu's new views).
    virtual void command(uint16_t id) = 0;
    virtual bool command_enabled(uint16_t id) = 0;
    virtual void help(int context) = 0;
    // A key the sheet does not use goes to the transport keys.
    virtual bool transport_key(QKeyEvent& event) = 0;
    // The Instrument column's dialog.
    virtual void instrument_dialog(QWidget* owner) = 0;
    virtual void beep() = 0;
};

} // namespace virella

// The Conductor menu: the modeless tempo dialog (400), the meter map (402), Tap Tempo (404)
// and Kill Tempo Map (405). Every change goes through the song document and then to the
// manager: the song settings, and the conductor handed over again so playback follows it.
#pragma once
#include "dialogs/conductor_host.h"
#include "dialogs/tap_tempo_dialog.h"
#include "dialogs/tempo_dialog.h"
#include "document/song_document.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>

namespace virella {

class Frame;
class MeterMapDialog;

class FrameConductor : public QObject, public ConductorHost {
    Q_OBJECT
  public:
    explicit FrameConductor(Frame& frame);
    void install(std::map<uint16_t, std::function<void()>>& handlers);

    TempoDialog* tempo_dialog() const { return tempo_; }
    void toggle_tempo();
    void meter_map();
    void tap();
    void kill();

    // ConductorHost
    const Song& song() const override;
    Msg change_conductor(const std::function<Msg(Song&)>& edit) override;
    void set_tempo(uint16_t tempo) override;
    void beep() override;

  private:
    // One change through the document, labelled for undo; the manager follows on success.
    Msg change(const SongChange& change, const std::function<Msg(Song&)>& edit);
    void report(Msg msg);

    Frame& frame_;
    QPointer<TempoDialog> tempo_;
};

} // namespace virella

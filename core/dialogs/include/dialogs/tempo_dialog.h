// The modeless "TEMPO" dialog (caption " Tempo"): the tempo in edit 397 and on scroll bar 398
// (tempo_min..tempo_max), "&Set" (1) and "&Close" (2). It refreshes from the transport's tempo
// display; closing it applies the edit's tempo when it lies within the limits.
#pragma once
#include "dialogs/conductor_host.h"

#include <QDialog>

class QLineEdit;
class QScrollBar;

namespace virella {

class TempoDialog : public QDialog {
    Q_OBJECT
  public:
    enum : int { id_set = 1, id_close = 2, id_tempo = 397, id_scroll = 398 };
    TempoDialog(ConductorHost& host, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    QScrollBar* scroll() const { return scroll_; }

  public slots:
    // The transport redrew its tempo: show the song's, unless the change was this dialog's.
    void refresh();
    void set_pressed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void show_song_tempo();
    void scrolled(int action);
    bool apply_edit(bool beep_outside);

    ConductorHost& host_;
    QLineEdit* edit_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    bool skip_refresh_ = false;
    bool closed_ = false;
};

} // namespace virella

// The frame's file side: the four remembered directories, the import and export options kept
// until the program ends, the comments window, and files dropped on the frame.
#pragma once
#include "dialogs/comments_window.h"
#include "dialogs/export_dialog.h"
#include "dialogs/midi_file_options_dialog.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace virella {

class Frame;

// The directory each family of file dialogs last showed; all start as the current directory.
struct RememberedDirs {
    QString songs, setup, layout, mute;
};

class FrameFiles : public QObject {
    Q_OBJECT
  public:
    explicit FrameFiles(Frame& frame);

    RememberedDirs dirs;
    MidiFileOptionsDialog import_options;
    ExportDialog export_options;

    enum class Write { done, failed, cancelled };
    // Writes the song to path: a MIDI file after the export options (Cancel writes nothing),
    // any other name as a song file with its comments. Messages are shown here.
    Write write_to(const QString& path);

    void open_command();
    void comments();
    CommentsWindow* comments_window() const { return comments_; }
    // The song's time-code offset to the manager, and the manager's back into the song.
    void send_offset();
    void take_offset();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Frame& frame_;
    QPointer<CommentsWindow> comments_;
};

} // namespace virella

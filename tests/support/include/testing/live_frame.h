// The window's dependencies on the real manager service, for the programs that build the frame
// on it (they link the window; the support library itself does not): the Qt link serves as both
// link and notice feed, the display is the 600-line one, and the layout file is "virella.lay"
// in the settings directory home.
#pragma once
#include "engine/qt_link.h"
#include "frame.h"

#include <filesystem>

namespace virella::test {

// A chooser that is never answered: as a person who cancels every file dialog.
class NoFiles : public FileChooser {
  public:
    QString open_name(QWidget*, const QString&, const QString&) override { return {}; }
    QString save_name(QWidget*, const QString&, const QString&) override { return {}; }
};

inline FrameDeps live_frame_deps(QtManagerLink& link, MessagePresenter& presenter,
                                 FileChooser& chooser, const QString& help_dir,
                                 const std::filesystem::path& home) {
    return FrameDeps{link,
                     link,
                     presenter,
                     chooser,
                     DisplayType{5, "600", 44},
                     help_dir,
                     QString::fromStdString((home / "virella.lay").string())};
}

} // namespace virella::test

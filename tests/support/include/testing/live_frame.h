// The window's dependencies on the real manager service, for the programs that build the frame
// on it (they link the window; the support library itself does not): the Qt link serves as both
// link and notice feed, the display is the 600-line one, and the layout file is "virella.lay"
// in the settings directory home.
#pragma once
#include "engine/qt_link.h"
#include "frame.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace virella::test {

// A chooser that is never answered: as a person who cancels every file dialog.
class NoFiles : public FileChooser {
  public:
    QString open_name(QWidget*, const QString&, const QString&) override { return {}; }
    QString save_name(QWidget*, const QString&, const QString&) override { return {}; }
};

// A person who answers Yes to every yes/no question and OK to every other message, and
// remembers what was shown.
class AnsweringPresenter : public MessagePresenter {
  public:
    int show(QWidget*, const QString& text, const QString&, MessageButtons buttons,
             MessageIcon) override {
        shown.push_back(text.toStdString());
        return buttons == MessageButtons::yes_no ? answer_yes : answer_ok;
    }
    std::string first_shown() const { return shown.empty() ? "" : shown.front(); }
    std::vector<std::string> shown;
};

// Settings in home that give the manager pxmpc with JACK as its only way out.
inline void write_jack_only_settings(const std::filesystem::path& home) {
    std::ofstream(home / "MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpc.so=0, 0, 0\n";
    std::ofstream(home / "SYSTEM.INI") << "[Virella.MMSystem]\nSynthesizer=0\nALSA=0\nJACK=1\n";
}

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

#ifdef VIRELLA_TEST_SOURCE_DIR
// The frame on the real manager service, shown at 1024 x 700 with the help pages of the
// sources; start() it with a song or none.
struct LiveFrame {
    explicit LiveFrame(const std::filesystem::path& home)
        : frame(live_frame_deps(link, presenter, chooser,
                                QString(VIRELLA_TEST_SOURCE_DIR) + "/data/help", home)) {
        frame.resize(1024, 700);
        frame.show();
    }
    QtManagerLink link;
    AnsweringPresenter presenter;
    NoFiles chooser;
    Frame frame;
};
#endif

} // namespace virella::test

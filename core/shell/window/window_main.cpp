#include "window_main.h"

#include "dialogs/message_presenter.h"
#include "engine/qt_link.h"
#include "files/file_dialog.h"
#include "font_table.h"
#include "frame.h"
#include "frame/shell_messages.h"
#include "help_window.h"
#include "midiplx_qt.h"
#include "transport/transport_metrics.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <string>

namespace virella {

namespace {

class DialogChooser : public FileChooser {
  public:
    QString open_name(QWidget* owner, const QString& title, const QString& filter) override {
        return QFileDialog::getOpenFileName(owner, title, {}, filter);
    }
    QString save_name(QWidget* owner, const QString& title, const QString& filter) override {
        return QFileDialog::getSaveFileName(owner, title, {}, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }
    FileDialogResult run_file_dialog(QWidget* owner, const FileRequest& request) override {
        FileDialog dialog(request, owner);
        return dialog.exec() == QDialog::Accepted ? dialog.file_result() : FileDialogResult{};
    }
};

// For the start-up benchmark: at the first paint of the frame, the monotonic time and the
// resident memory are written to `file`, and the program ends.
class FirstFrameReport : public QObject {
  public:
    FirstFrameReport(Frame& frame, QString file) : QObject(&frame), frame_(frame), file_(file) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_ || event->type() != QEvent::Paint || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != &frame_)
            return false;
        done_ = true;
        // Runs once this paint has been drawn and flushed.
        QTimer::singleShot(0, &frame_, [this] { write_and_quit(); });
        return false;
    }

  private:
    void write_and_quit() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        long rss_kb = 0;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) rss_kb = std::atol(line.c_str() + 6);
        std::ofstream(file_.toStdString())
            << "paint_ns " << int64_t(now.tv_sec) * 1000000000 + now.tv_nsec << "\nrss_kb "
            << rss_kb << "\n";
        close_when_started();
    }
    void close_when_started() {
        if (frame_.starting()) {
            connect(&frame_, &Frame::started, this, [this] { close_when_started(); });
            return;
        }
        frame_.document().mark_saved(frame_.document().file_name());
        frame_.close();
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }
    Frame& frame_;
    QString file_;
    bool done_ = false;
};

// On a platform nobody sees (offscreen, minimal) a message box could never be answered: its
// text goes to standard error and the box takes the answer that changes nothing.
class UnattendedPresenter : public MessagePresenter {
  public:
    int show(QWidget*, const QString& text, const QString& title, MessageButtons buttons,
             MessageIcon) override {
        std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(),
                     text.toLocal8Bit().constData());
        switch (buttons) {
        case MessageButtons::ok:
            return answer_ok;
        case MessageButtons::yes_no:
            return answer_no;
        case MessageButtons::ok_cancel:
        case MessageButtons::yes_no_cancel:
            break;
        }
        return answer_cancel;
    }
};

bool unattended_platform() {
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

QString message(int n) {
    return QString::fromStdString(shell_message_text(n));
}

} // namespace

const char* config_directory() {
    static std::string dir;
    if (const char* home = std::getenv("VIRELLA_HOME"); home && *home) {
        dir = home;
    } else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        dir = std::string(xdg) + "/virella";
    } else {
        const char* h = std::getenv("HOME");
        dir = std::string(h ? h : ".") + "/.config/virella";
    }
    return dir.c_str();
}

namespace {
// A file of the system's font directory whose family the system already lists is in use
// without adding it again (adding reads and parses the file anew); any other file is added.
bool add_font(const FontMapping& font, const QString& path, const FontFamilies& installed) {
    if (!QFileInfo::exists(path)) return false;
    const QString family = QString::fromUtf8(font.family.data(), qsizetype(font.family.size()));
    if (!qEnvironmentVariableIsSet("VIRELLA_FONT_DIR") && installed.contains(family)) return true;
    return QFontDatabase::addApplicationFont(path) >= 0;
}
} // namespace

int load_fonts(const DisplayType& display, MessagePresenter& presenter) {
    int loaded = 0;
    // Several names of a set map to one file: each file is read once (reading the music font
    // is a good part of the start-up), and every name is answered with its file's result.
    std::map<QString, bool> added;
    const FontFamilies installed = FontFamilies::installed();
    for (const QString& name : font_set_files(display.font_set)) {
        const FontMapping* font = find_font(name.toStdString());
        const QString path = font ? font_path(*font) : name;
        bool ok = false;
        if (font) {
            auto it = added.find(path);
            if (it == added.end()) it = added.emplace(path, add_font(*font, path, installed)).first;
            ok = it->second;
        }
        if (ok) {
            ++loaded;
            continue;
        }
        presenter.show(nullptr, message(msg_cant_load_font).replace("%s", path), kMessageTitle,
                       MessageButtons::ok, MessageIcon::exclamation);
    }
    return loaded;
}

int run_window(int argc, char** argv, const char* song_file) {
    QApplication app(argc, argv);
    app.setApplicationName("Virella");
    const bool unattended = unattended_platform();
    QtMessagePresenter on_screen;
    UnattendedPresenter on_stderr;
    MessagePresenter& presenter =
        unattended ? static_cast<MessagePresenter&>(on_stderr) : on_screen;
    // Windows' standard or enhanced mode has no meaning here: that check always passes.
    const QRect screen = app.primaryScreen() ? app.primaryScreen()->geometry() : QRect();
    const DisplayType display =
        display_type_for(screen.width(), screen.height(), std::getenv("VIRELLA_DISPLAY_TYPE"));
    if (display.type == 0) {
        presenter.show(nullptr, message(msg_video_driver), kMessageTitle, MessageButtons::ok,
                       MessageIcon::stop);
        return 1;
    }
    load_fonts(display, presenter);
    app.setFont(QFont(QString::fromUtf8(kTextFamily.data()), 9));
    // Unattended, the manager's start-up questions take their defaults on standard error.
    if (!unattended) midiplx::qt::install_presenter();

    QtManagerLink link;
    DialogChooser chooser;
    FrameDeps deps{link,
                   link,
                   presenter,
                   chooser,
                   display,
                   help_directory(),
                   QDir(config_directory()).filePath("virella.lay")};
    Frame frame(deps);
    if (const char* report = std::getenv("VIRELLA_FIRST_FRAME_REPORT"); report && *report)
        new FirstFrameReport(frame, QString::fromLocal8Bit(report));
    frame.resize(std::min(screen.width(), 1280), std::min(screen.height(), 1024) - 40);
    frame.show();
    int failed = 0;
    QObject::connect(&frame, &Frame::started, &app, [&](bool opened) {
        if (!opened) {
            // The manager could not be opened: its message was shown; the windows end at once.
            failed = 3;
            QTimer::singleShot(0, &app, &QApplication::quit);
            return;
        }
        // For the screenshot script: the frame as drawn, once the views have settled.
        if (const char* shot = std::getenv("VIRELLA_SCREENSHOT"); shot && *shot) {
            const QString file = QString::fromLocal8Bit(shot);
            QTimer::singleShot(1500, &frame, [&frame, file] {
                frame.grab().save(file, "PNG");
                frame.document().mark_saved(frame.document().file_name());
                frame.close();
            });
        }
    });
    // The frame paints at once; the manager (and its service, when none runs) starts behind it.
    frame.begin_start(QString::fromLocal8Bit(song_file ? song_file : ""));
    const int code = app.exec();
    return failed ? failed : code;
}

} // namespace virella

extern "C" int virella_window_main(int argc, char** argv, const char* song_file) {
    return virella::run_window(argc, argv, song_file);
}

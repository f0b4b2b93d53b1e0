// The reference of the start-up benchmark: a bare Qt main window with a menu bar and an MDI
// area, which writes the time of its first paint and its resident memory then, and ends.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QTimer>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace {

class FirstPaint : public QObject {
  public:
    FirstPaint(QWidget& window, std::string file) : window_(window), file_(std::move(file)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_ || event->type() != QEvent::Paint || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != &window_)
            return false;
        done_ = true;
        QTimer::singleShot(0, qApp, [this] { write_and_quit(); });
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
        std::ofstream(file_) << "paint_ns " << int64_t(now.tv_sec) * 1000000000 + now.tv_nsec
                             << "\nrss_kb " << rss_kb << "\n";
        qApp->quit();
    }
    QWidget& window_;
    std::string file_;
    bool done_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    for (const char* title : {"&File", "&Edit", "&Track", "&Goto", "&Window", "&Help"})
        window.menuBar()->addMenu(title);
    window.setCentralWidget(new QMdiArea(&window));
    const char* report = std::getenv("VIRELLA_FIRST_FRAME_REPORT");
    FirstPaint first(window, report ? report : "/dev/null");
    app.installEventFilter(&first);
    window.resize(1024, 700);
    window.show();
    return app.exec();
}

// Renders the transport bar at each display type, in a few run states, into PNG files so that
// its look can be checked by eye: grab_transport DIR. Not a test: it asserts nothing.
#include "fake_host.h"
#include "transport/transport.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

using namespace virella;

int main(int argc, char** argv) {
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    struct Screen {
        int type, width;
    };
    const Screen screens[] = {{1, 640}, {2, 640}, {3, 720}, {4, 720}, {5, 800}, {5, 1280}};
    for (const auto& s : screens) {
        test::FakeHost host;
        host.position = 123 * 1920 + 2 * 480 + 345;
        host.song_tempo = 132;
        host.map.reset(6, 8);
        host.clock = ClockState::running;
        TransportBar bar(host, TransportMetrics::for_display(s.type, s.width));
        bar.resize(s.width, bar.metrics().height());
        bar.refresh();
        const QString name =
            QStringLiteral("%1/transport-%2-%3.png").arg(dir).arg(s.type).arg(s.width);
        // Small screens are also written at twice the size, pixel for pixel, for a closer look.
        const QPixmap shot = bar.grab();
        const QString zoomed =
            QString(name).replace(QStringLiteral(".png"), QStringLiteral("-x2.png"));
        if (!shot.save(name) || !shot.scaled(shot.size() * 2).save(zoomed)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
        std::printf("%s\n", qPrintable(name));
    }
    return 0;
}

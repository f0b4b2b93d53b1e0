// Writes pictures of the "REGIONS", "PASTE" and "EVTFILTER" dialogs to DIR, for the eye:
// region_dialogs_shots DIR (run with QT_QPA_PLATFORM=offscreen where there is no display).
#include "region_dialogs/event_filter_dialog.h"
#include "region_dialogs/paste_dialog.h"
#include "region_dialogs/regions_dialog.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

namespace {

// Answers every message with OK and shows nothing, so no message box can wait for a user who is
// not there.
class SilentPresenter : public virella::MessagePresenter {
  public:
    int show(QWidget*, const QString&, const QString&, virella::MessageButtons,
             virella::MessageIcon) override {
        return virella::answer_ok;
    }
};

// Once the modal dialog is up, writes it to the file and closes it.
void grab_next_modal(const QString& file) {
    // The timer has to be started before exec, which blocks: it then fires inside the dialog's own
    // event loop. The file name is captured by value because the lambda runs after this function
    // has returned.
    QTimer::singleShot(200, [file] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (!d->grab().save(file)) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            // Closing the dialog is what lets the blocked exec return, so it happens even when the
            // picture could not be written.
            d->reject();
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QApplication has by now taken the options it knows, such as -platform, out of argc and argv,
    // so the first one left is DIR.
    if (argc < 2) {
        std::fprintf(stderr, "usage: region_dialogs_shots DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(dir.path());
    using namespace virella;
    Song song;
    song.song_position = 3 * 1920 + 480;
    SilentPresenter presenter;
    editing::RegionList regions;
    // The three rows show different cases: a region ending on the last tick of bar 1, one from bar
    // 5 to 240 ticks into bar 7, and one open to the song's end.
    regions.add(0, 1919);
    regions.add(4 * 1920, 6 * 1920 + 240);
    regions.add(song.song_position, editing::kSongEnd);
    region_dialogs::RegionsDialog list({song, regions, presenter, [] {}, [] {}});
    grab_next_modal(dir.filePath("REGIONS.png"));
    list.exec();

    editing::PasteParams paste;
    grab_next_modal(dir.filePath("PASTE.png"));
    region_dialogs::run_paste_dialog(song, paste, presenter, nullptr);

    editing::EventFilter filter;
    // Sets notes with a pitch from 36 to 72 and a velocity above 100, so the picture shows fields
    // in use and not the defaults.
    filter.kind = editing::FilterKind::notes;
    filter.data1 = editing::Compare::inside;
    filter.data1_low = 36;
    filter.data1_high = 72;
    filter.data2 = editing::Compare::greater_than;
    filter.data2_low = 100;
    filter.duration_high = 65535;
    filter.beat_window = true;
    NoteNames names(0);
    region_dialogs::EventFilterDialog events(filter, names, presenter);
    grab_next_modal(dir.filePath("EVTFILTER.png"));
    events.exec();
    return 0;
}

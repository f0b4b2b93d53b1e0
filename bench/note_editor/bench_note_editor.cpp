// The note editor's paint cost on Qt's offscreen platform, a 1280x1024 window on a page of three
// measures at 480 ticks per quarter holding 2000 notes (the editor lists its first 1000):
//   full_redraw: the page record built from the song and the whole picture painted;
//   drag_frame: one pointer move of a bar dragged across the page and the frame it repaints
//     (the cached picture, the status strip and the drag outline);
//   plain_rects_1000 / plain_rects_2000: that many filled, outlined rectangles drawn with
//     QPainter alone on the same image: the floor any piano roll stands on.
#include "bench/median_reporter.h"
#include "note_editor_view.h"

#include "dialogs/message_presenter.h"
#include "notes/note_names.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using namespace virella;

namespace {

// The host writes each of the kNotes notes as two events, so the track holds 4000 events and an
// end marker.
constexpr int kWidth = 1280, kHeight = 1024, kNotes = 2000;

// Answers 0 at once without showing anything, so no message box can hold up a run.
class QuietPresenter : public MessagePresenter {
  public:
    int show(QWidget*, const QString&, const QString&, MessageButtons, MessageIcon) override {
        return 0;
    }
};

// One object serves both dialog interfaces: the host hands it out as its event dialogs and view()
// passes it to the editor as the tool dialogs. Each answer is an empty optional.
class NoDialogs : public EventDialogs, public note::ToolDialogs {
  public:
    std::optional<EventKind> event_type(QWidget*, EventKind) override { return {}; }
    std::optional<EventFields> edit(QWidget*, const EventDialogContext&,
                                    const EventFields&) override {
        return {};
    }
    std::optional<EventListFilter> filter(QWidget*, const EventListFilter&) override { return {}; }
    std::optional<int> channel(QWidget*, int) override { return {}; }
    std::optional<int> velocity(QWidget*, int) override { return {}; }
};

class BenchHost : public kit::EditorHost {
  public:
    SongDocument doc;
    QuietPresenter presenter_;
    NoDialogs dialogs;
    NoteNames names;
    editing::EditState state;
    SongDocument& document() override { return doc; }
    MessagePresenter& presenter() override { return presenter_; }
    EventDialogs& event_dialogs() override { return dialogs; }
    const NoteNames& note_names() override { return names; }
    editing::EditState& edit_state() override { return state; }
    void regions_changed() override {}
    bool playing() override { return false; }
    // Matches the 3 * 1920 ticks that host() fills, four quarters of 480 ticks to a measure.
    int zoom_measures() override { return 3; }
    // Writes the position back into the song, so the document and the editor agree on it.
    void position_moved(uint32_t ticks, const QWidget*) override {
        doc.engine_song().song_position = ticks;
    }
    void rewind() override {}
    void go_to_end_of_track(int) override {}
    void preview_note(const Event&, int) override {}
    std::optional<int> select_track(QWidget*, int) override { return {}; }
    void report(Msg) override {}
    void beep() override {}
    void help(int) override {}
    bool transport_key(QKeyEvent&) override { return false; }
    kit::EditorMetrics metrics() override { return {16, 16, 20, 5}; }
};

// Built on the first call and never deleted, so the references the view takes from it hold until
// the process ends.
BenchHost& host() {
    static BenchHost* h = [] {
        auto* b = new BenchHost;
        Song& s = b->doc.engine_song();
        s.songinfo.resolution = 480;
        std::vector<Event> ev;
        const uint32_t page = 3 * 1920;
        for (uint32_t i = 0; i < kNotes; ++i) {
            // Multiplying before dividing spreads the starts evenly: note 1 starts at tick 2, note
            // 1999 at 5517. Its end at 5637 still lies before the page's end at 5760.
            const uint32_t t = i * (page - 240) / kNotes;
            // Pitches run from 36 to 95. As 7 and 60 share no factor, a pitch returns only after
            // 60 notes, at least 165 ticks later, so notes of 120 ticks never overlap on one
            // pitch.
            const uint8_t pitch = uint8_t(36 + (i * 7) % 60);
            ev.push_back({0x90, t, pitch, 100, 0});
            // A note-on of velocity 0 ends the note.
            ev.push_back({0x90, t + 120, pitch, 0, 0});
        }
        // The pairs were pushed note by note, so note 0's end at 120 stands before note 1's start
        // at 2. Events of equal time keep the order they were pushed in.
        std::stable_sort(ev.begin(), ev.end(),
                         [](const Event& a, const Event& b) { return a.time < b.time; });
        // Added after the sort, and later than every note, so it stays last.
        ev.push_back({DATA_END, page, 0, 0, 0});
        replace_track_events(s, 0, ev);
        return b;
    }();
    return *h;
}

// Needs a living QApplication, so the first call must come after main has made one. The benchmarks
// call it ahead of their timed loops, which keeps building and first showing the window out of the
// figures. All of them share this one view.
note::NoteEditorView& view() {
    static note::NoteEditorView* v = [] {
        auto* w = new note::NoteEditorView(host(), host().dialogs, 0, "bench_notes.ini");
        w->resize(kWidth, kHeight);
        w->show();
        QApplication::processEvents();
        return w;
    }();
    return *v;
}

void full_redraw(benchmark::State& st) {
    note::NoteEditorView& v = view();
    QImage image(v.canvas().size(), QImage::Format_RGB32);
    for (auto _ : st) {
        v.rebuild();
        QPainter p(&image);
        v.canvas().render(p);
    }
    st.counters["bars"] = double(v.page_view().entries.size());
}

// sendEvent runs the handler before it returns, so the event can live on the stack and its cost
// falls inside the caller's timing. The buttons are those held after the event: none for a
// release.
void send(QWidget& w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), w.mapToGlobal(QPointF(p)), Qt::LeftButton, buttons, {});
    QCoreApplication::sendEvent(&w, &e);
}

void drag_frame(benchmark::State& st) {
    note::NoteEditorView& v = view();
    QWidget& c = v.canvas();
    const note::NoteEntry e = v.page_view().entries.at(0);
    // Entries are placed relative to the grid, hence the added origin. The point lies one pixel
    // inside the bar's left edge at half its height.
    const QPoint start = v.grid_origin() + QPoint(e.left + 1, (e.top + e.bottom) / 2);
    // Keeps the pointer short of the grid's right edge; the grid must be wider than 40 pixels for
    // the modulo below.
    const int span = v.layout().grid_width() - 40;
    send(c, QEvent::MouseButtonPress, start, Qt::LeftButton);
    int step = 0;
    for (auto _ : st) {
        // Each frame goes 7 pixels on and wraps at span: with a span of 1000, 994 is followed by
        // 1. The height changes by a pixel every 40, within 0 to 29.
        step = (step + 7) % span;
        send(c, QEvent::MouseMove, start + QPoint(step, (step / 40) % 30), Qt::LeftButton);
        // repaint() paints at once, where update() would only queue the frame and leave it out of
        // the timing.
        c.repaint();
    }
    // Let go where it was picked up: nothing moves.
    send(c, QEvent::MouseMove, start, Qt::LeftButton);
    send(c, QEvent::MouseButtonRelease, start, Qt::NoButton);
}

void plain_rects(benchmark::State& st, int count) {
    note::NoteEditorView& v = view();
    QImage image(v.canvas().size(), QImage::Format_RGB32);
    std::vector<QRect> rects;
    for (int i = 0; i < count; ++i) {
        // Entries are reused when count exceeds them, so the page must list at least one. With
        // 1000 listed, rectangle 1500 takes entry 500, moved one pixel right by i / 1000.
        const note::NoteEntry& e = v.page_view().entries[size_t(i) % v.page_view().entries.size()];
        rects.push_back(QRect(e.left + (i / 1000), e.top, std::max(e.right - e.left, 1), 5));
    }
    for (auto _ : st) {
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        p.setPen(Qt::black);
        for (const QRect& r : rects) {
            p.fillRect(r, Qt::black);
            // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so a
            // 10x5 bar is outlined as 9x4 to stay on its fill.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
}
// The table in main holds plain functions taking only the state, so the count is bound here.
void plain_rects_1000(benchmark::State& st) {
    plain_rects(st, 1000);
}
void plain_rects_2000(benchmark::State& st) {
    plain_rects(st, 2000);
}

} // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform when constructed. The last 0 keeps a
    // value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    using Fn = void (*)(benchmark::State&);
    const std::pair<const char*, Fn> runs[] = {{"full_redraw", full_redraw},
                                               {"drag_frame", drag_frame},
                                               {"plain_rects_1000", plain_rects_1000},
                                               {"plain_rects_2000", plain_rects_2000}};
    for (auto [name, fn] : runs)
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    std::printf("notes_on_page: %d\n", kNotes);
    std::printf("bars_listed: %zu\n", view().page_view().entries.size());
    for (const auto& [name, s] : reporter.seconds)
        std::printf("%s_ms: %.3f\n", name.c_str(), s * 1e3);
    auto& m = reporter.seconds;
    // A benchmark filter can leave some runs out; looking up a missing name with [] would insert a
    // zero and spoil the ratio.
    if (m.count("full_redraw") && m.count("plain_rects_2000") && m.count("drag_frame")) {
        std::printf("full_redraw_vs_plain_rects_2000: %.2f\n",
                    m["full_redraw"] / m["plain_rects_2000"]);
        std::printf("drag_frame_vs_plain_rects_2000: %.2f\n",
                    m["drag_frame"] / m["plain_rects_2000"]);
    }
    return 0;
}

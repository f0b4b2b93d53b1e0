// The event list's redraw after Page Down on Qt's offscreen platform, into a 1280x1024 image:
//   page_down_<n>: the Page Down key on a list of 50 rows over a track of n events (notes,
//     controllers and program changes), the lines laid out again and the window painted;
//   render_only: the window rendered as it stands, scroll bars included, without a move;
//   paint_only: the lines of a layout already made painted, without the key's move;
//   plain_text: the same number of lines' cell texts drawn with QPainter::drawText alone, no
//     backgrounds and no grid: the floor any list painter stands on.
// The goal is a redraw under 5 ms whose cost does not grow with the track.
#include "bench/median_reporter.h"
#include "dialogs/message_presenter.h"
#include "event_list/event_list_view.h"
#include "notes/note_names.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace virella;

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

class BenchHost : public EventListHost {
  public:
    explicit BenchHost(uint32_t events) {
        std::vector<Event> ev;
        for (uint32_t i = 0; ev.size() + 3 < events; ++i) {
            const uint32_t t = i * 120;
            ev.push_back({0x90, t, uint8_t(48 + i % 36), 90, 0});
            ev.push_back({0xB0, t + 10, uint8_t(i % 128), uint8_t(i % 100), 0});
            ev.push_back({0x90, t + 100, uint8_t(48 + i % 36), 0, 0});
        }
        ev.push_back({DATA_END, uint32_t(ev.empty() ? 0 : ev.back().time + 1920), 0, 0, 0});
        doc.engine_song().patinfo[0].events = std::move(ev);
    }
    SongDocument& document() override { return doc; }
    MessagePresenter& presenter() override { return quiet; }
    EventDialogs& dialogs() override { return *event_dialogs; }
    const NoteNames& note_names() override { return names; }
    const editing::RegionList& regions() override { return none; }
    bool playing() override { return false; }
    void position_moved(uint32_t) override {}
    void rewind() override {}
    void go_to_end_of_track(int) override {}
    void preview_note(const Event&, int) override {}
    void preview_off() override {}
    std::optional<int> select_track(QWidget*, int) override { return {}; }
    void select_only_track(int) override {}
    bool edit_system_exclusive(QWidget*, int, size_t) override { return false; }
    void report(Msg) override {}
    void help(int) override {}
    bool transport_key(QKeyEvent&) override { return false; }
    EventKind& last_event_type() override { return last; }

    struct Quiet : MessagePresenter {
        int show(QWidget*, const QString&, const QString&, MessageButtons, MessageIcon) override {
            return answer_ok;
        }
    } quiet;
    std::unique_ptr<EventDialogs> event_dialogs = make_qt_event_dialogs();
    SongDocument doc;
    NoteNames names{0};
    editing::RegionList none;
    EventKind last = EventKind::note;
};

struct Bench {
    explicit Bench(uint32_t events) : host(events), view(host, 0) {
        view.resize(kWidth, kHeight);
        view.show();
        QApplication::processEvents();
    }
    // Page Down, and back to the top before the end of the track.
    void page_down() {
        const auto& lines = view.layout().lines;
        if (lines.back().end) view.select_event(0);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(&view, &key);
        view.render(&image);
    }
    BenchHost host;
    EventListView view;
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
};

void page_down(benchmark::State& st) {
    Bench b(uint32_t(st.range(0)));
    for (auto _ : st) b.page_down();
    st.counters["lines"] = double(b.view.layout().lines.size());
}

// The window rendered (its scroll bars with it) without a move.
void render_only(benchmark::State& st) {
    Bench b(128000);
    for (auto _ : st) b.view.render(&b.image);
}

// The paint alone, from a layout already made: the window's cost without the key's move.
void paint_only(benchmark::State& st) {
    Bench b(128000);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : st) {
        QPainter p(&image);
        p.setFont(b.view.font());
        evlist::paint_list(p, b.view.layout(), evlist::ListColours{}, kWidth, kHeight);
    }
}

void plain_text(benchmark::State& st) {
    Bench b(1000);
    const evlist::ListLayout& l = b.view.layout();
    std::vector<std::pair<QRect, QString>> cells;
    for (size_t r = 0; r < l.lines.size(); ++r)
        for (int c = 0; c < evlist::kListCells; ++c)
            if (!l.lines[r].cells[size_t(c)].empty())
                cells.push_back(
                    {QRect(l.geometry.cell_left(c), l.geometry.row_top(int(r)),
                           l.geometry.cell_right(c) - l.geometry.cell_left(c), l.geometry.h),
                     QString::fromStdString(l.lines[r].cells[size_t(c)])});
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : st) {
        QPainter p(&image);
        p.setFont(b.view.font());
        p.fillRect(image.rect(), Qt::white);
        for (const auto& [rect, text] : cells)
            p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    st.counters["cells"] = double(cells.size());
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (benchmark::internal::Benchmark* b :
         {benchmark::RegisterBenchmark("page_down_1000", page_down)->Arg(1000),
          benchmark::RegisterBenchmark("page_down_128000", page_down)->Arg(128000),
          benchmark::RegisterBenchmark("render_only", render_only),
          benchmark::RegisterBenchmark("paint_only", paint_only),
          benchmark::RegisterBenchmark("plain_text", plain_text)})
        b->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const auto& [name, seconds] : reporter.seconds)
        std::printf("%s_ms: %.3f\n", name.c_str(), seconds * 1e3);
    auto& s = reporter.seconds;
    if (s.count("plain_text") && s["plain_text"] > 0) {
        for (const char* n : {"page_down_1000", "page_down_128000", "render_only", "paint_only"})
            if (s.count(n)) std::printf("%s_vs_plain_text: %.2f\n", n, s[n] / s["plain_text"]);
    }
    return 0;
}

// The song editor's redraw on Qt's offscreen platform, into an image showing 64 tracks and
// 27 bars:
//   redraw_short / redraw_long: the view laid out from the song and painted whole, with tracks
//     of 20 events and with tracks of 128000 events (notes in every bar);
//   layout_short / layout_long: the layout record alone;
//   index_long: the bars of every track found again, as after a change of the song (not part
//     of a redraw);
//   plain_rects: the same cells as filled and outlined rectangles and the same track texts,
//     drawn with QPainter alone: the floor any painter of this view stands on.
#include "bench/median_reporter.h"
#include "editing/regions.h"
#include "editor_painter.h"
#include "song_editor/bar_index.h"
#include "song_editor/editor_layout.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace virella;
using namespace virella::song_editor;

namespace {

// Each note makes an on and an off, and one place is kept for the end mark: 20 asked gives 9
// notes, so 18 note events and DATA_END. At least 1 must be asked, since the unsigned subtraction
// would wrap at 0.
Song make_song(size_t events_per_track) {
    Song song;
    for (int t = 0; t < kTracks; ++t) {
        TrkInfo& i = song.trkinfo[size_t(t)];
        std::snprintf(i.name, sizeof i.name, "Track %d", t + 1);
        i.selected = t % 3 == 0;
        std::vector<Event>& ev = song.patinfo[size_t(t)].events;
        ev.clear();
        const size_t notes = (events_per_track - 1) / 2;
        // Spread over 999 bars with a gap of one bar in eight, so that cells differ.
        const uint64_t span = 998ull * 1920;
        for (size_t n = 0; n < notes; ++n) {
            // The product is taken in 64 bits because the long song passes 32: 1916160 * 63998 is
            // about 1.2e11. The quotient stays below 998 bars, so the cast loses nothing.
            uint32_t time = uint32_t(span * n / std::max<size_t>(1, notes));
            // Notes of a gap bar move on by one bar instead of being dropped, so their number
            // holds: in track 0 a note at tick 0 lands at 1920 and bar 0 stays empty.
            if ((time / 1920 + uint32_t(t)) % 8 == 0) time += 1920;
            ev.push_back(Event{0x90, time, uint8_t(60 + t % 12), 100, 0});
            ev.push_back(Event{0x80, time + 10, uint8_t(60 + t % 12), 0, 0});
        }
        // The moved notes overlap in time with those of the next bar, so the events are out of
        // order until sorted. The end mark is added afterwards to stay last.
        std::stable_sort(ev.begin(), ev.end(),
                         [](const Event& a, const Event& b) { return a.time < b.time; });
        ev.push_back(Event{DATA_END, 999u * 1920, 0, 0, 0});
    }
    return song;
}

// Both songs are built on the first call, whichever is asked for, and kept until exit, so the
// references stay valid.
const Song& song_of(bool long_tracks) {
    static const Song short_song = make_song(20);
    static const Song long_song = make_song(128000);
    return long_tracks ? long_song : short_song;
}

// Ask with the same flag as song_of: lay_out takes the two together, and an index describes just
// the song it was rebuilt from.
const BarIndex& index_of(bool long_tracks) {
    static const BarIndex short_index = [] {
        BarIndex i;
        i.rebuild(song_of(false));
        return i;
    }();
    static const BarIndex long_index = [] {
        BarIndex i;
        i.rebuild(song_of(true));
        return i;
    }();
    return long_tracks ? long_index : short_index;
}

// Needs the QApplication to exist, for its font. Neither size falls below 1, even if the font
// reports 0.
EditorGeometry geometry() {
    const QFontMetrics fm(QApplication::font());
    return EditorGeometry{std::max(1, fm.averageCharWidth()), std::max(1, fm.height())};
}

editing::RegionList& regions() {
    static editing::RegionList r = [] {
        editing::RegionList l;
        l.add(5 * 1920, 12 * 1920 - 1);
        return l;
    }();
    return r;
}

// Bar 500 lies in the middle of the 999 bars, so the cells shown come from deep inside each event
// array.
EditorLayout layout_for() {
    EditorLayout l;
    l.first_bar = 500;
    l.top = 0;
    l.bars = kMaxBarsShown;
    l.rows = kTracks;
    return l;
}

// The size is fixed by the font at the first call. The extra pixel leaves room for a closing
// outline, as drawRect reaches one pixel past a rectangle's width and height.
QImage& image() {
    const EditorGeometry g = geometry();
    static QImage i(g.bar_x(kMaxBarsShown) + 1, g.row_y(kTracks) + 1, QImage::Format_RGB32);
    return i;
}

void redraw(benchmark::State& st, bool long_tracks) {
    const EditorGeometry g = geometry();
    EditorLayout l = layout_for();
    int cells = 0;
    for (auto _ : st) {
        lay_out(l, song_of(long_tracks), index_of(long_tracks), regions());
        QPainter p(&image());
        p.fillRect(image().rect(), Qt::white);
        cells = paint_editor(p, l, g, EditorColours{}, QRegion(image().rect()));
    }
    st.counters["cells"] = cells;
}

void layout(benchmark::State& st, bool long_tracks) {
    EditorLayout l = layout_for();
    for (auto _ : st) {
        lay_out(l, song_of(long_tracks), index_of(long_tracks), regions());
        benchmark::DoNotOptimize(l.cells.data());
    }
}

void redraw_short(benchmark::State& st) {
    redraw(st, false);
}
void redraw_long(benchmark::State& st) {
    redraw(st, true);
}
void layout_short(benchmark::State& st) {
    layout(st, false);
}
void layout_long(benchmark::State& st) {
    layout(st, true);
}

void index_long(benchmark::State& st) {
    BarIndex i;
    for (auto _ : st) {
        i.rebuild(song_of(true));
        benchmark::DoNotOptimize(&i);
    }
}

// Rectangles and texts are gathered before the timed loop, which then holds nothing but QPainter
// work. Every fill except white becomes gray.
void plain_rects(benchmark::State& st) {
    const EditorGeometry g = geometry();
    EditorLayout l = layout_for();
    lay_out(l, song_of(true), index_of(true), regions());
    std::vector<std::pair<QRect, QColor>> cells;
    std::vector<std::pair<QRect, QString>> texts;
    for (int r = 0; r < l.rows; ++r) {
        texts.push_back({track_rect(g, r), QString::fromLatin1(l.track_texts[size_t(r)].c_str())});
        for (int j = 0; j < l.bars; ++j)
            cells.push_back({cell_rect(g, r, j), l.at(r, j) == Fill::white ? Qt::white : Qt::gray});
    }
    for (auto _ : st) {
        QPainter p(&image());
        p.fillRect(image().rect(), Qt::white);
        for (const auto& [rect, text] : texts)
            p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
        p.setPen(Qt::black);
        for (const auto& [rect, colour] : cells) {
            // The fill leaves the left and top edges to the outline: a rectangle at 0 of width 10
            // is filled in columns 1 to 9 and outlined at 0 and 10.
            p.fillRect(rect.adjusted(1, 1, 0, 0), colour);
            p.drawRect(rect);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication, which reads it on construction. The 0 keeps a platform already
    // chosen in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    using Fn = void (*)(benchmark::State&);
    const std::pair<const char*, Fn> runs[] = {
        {"redraw_short", redraw_short}, {"redraw_long", redraw_long},
        {"layout_short", layout_short}, {"layout_long", layout_long},
        {"index_long", index_long},     {"plain_rects", plain_rects}};
    for (auto [name, fn] : runs)
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const auto& [name, s] : reporter.seconds)
        std::printf("%s_ms: %.3f\n", name.c_str(), s * 1e3);
    auto& s = reporter.seconds;
    // A filter on the command line can leave runs out, so the divisor is looked for with count
    // before it is used.
    if (s.count("plain_rects") && s["plain_rects"] > 0) {
        std::printf("redraw_short_vs_plain_rects: %.2f\n", s["redraw_short"] / s["plain_rects"]);
        std::printf("redraw_long_vs_plain_rects: %.2f\n", s["redraw_long"] / s["plain_rects"]);
    }
    if (s.count("redraw_short") && s["redraw_short"] > 0)
        std::printf("redraw_long_vs_short: %.2f\n", s["redraw_long"] / s["redraw_short"]);
    return 0;
}

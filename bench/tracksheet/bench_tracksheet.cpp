// The track sheet's paint cost on Qt's offscreen platform, into a 1280x1024 image:
//   full_redraw: the rows laid out from the song and painted, all 64 tracks on screen;
//   scroll: one row of scrolling (rows laid out again and painted) with 40 rows on screen;
//   layout_only: the rows' texts taken from the song, nothing painted;
//   plain_drawtext: the same cell texts drawn at the same places with QPainter::drawText
//     alone, no backgrounds and no grid: the floor any sheet painter stands on.
#include "sheet_painter.h"
#include "tracksheet/sheet_geometry.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

using namespace virella;

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

// Track t gets 1 + 10t events, from 1 in track 0 to 631 in track 63, so the track sizes differ.
// The last one is replaced by a default Event; the leading 1 keeps back() valid for track 0.
Song& busy_song() {
    static Song s = [] {
        Song song;
        for (int t = 0; t < kTracks; ++t) {
            TrkInfo& i = song.trkinfo[size_t(t)];
            std::snprintf(i.name, sizeof i.name, "Track %d of the song", t + 1);
            std::snprintf(i.instrument, sizeof i.instrument, "Instrument %d", t % 9);
            i.channel = uint8_t(t % 16 + 1), i.patch = uint8_t(t + 1), i.volume = 100;
            i.bank = uint16_t(t * 3), i.pan = uint8_t(t * 2), i.selected = t % 5 == 0;
            song.patinfo[size_t(t)].events.assign(size_t(1 + t * 10), Event{0x90, 0, 60, 1, 0});
            song.patinfo[size_t(t)].events.back() = Event{};
        }
        return song;
    }();
    return s;
}

// rows is an upper limit: with a tall font fewer may fit the image height, so code that depends on
// the number must read l.rows. The QApplication must exist, for its font.
SheetLayout layout_for(int rows) {
    const QFontMetrics fm(QApplication::font());
    SheetMetrics m;
    m.char_width = fm.averageCharWidth();
    m.line_height = fm.height() + fm.leading();
    m.extent = [fm](const std::string& s) {
        return fm.horizontalAdvance(QString::fromLatin1(s.c_str()));
    };
    SheetLayout l;
    l.geometry = SheetGeometry::from(m);
    l.rows = std::min(rows, l.geometry.visible_rows(kHeight));
    l.current_column = col_patch;
    return l;
}

// Layout, painter set-up and painting are all timed. The cache is kept across iterations, so
// anything paint_sheet keeps there carries over to later passes.
void full_redraw(benchmark::State& st) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    SheetLayout l = layout_for(kTracks);
    SheetTextCache cache;
    for (auto _ : st) {
        lay_out_rows(l, busy_song());
        QPainter p(&image);
        paint_sheet(p, l, SheetColours{}, kWidth, kHeight, cache);
    }
    st.counters["rows"] = double(l.visible.size());
}

// The layout alone: the rows' texts and flags taken from the song.
void layout_only(benchmark::State& st) {
    SheetLayout l = layout_for(kTracks);
    for (auto _ : st) {
        lay_out_rows(l, busy_song());
        benchmark::DoNotOptimize(l.visible.data());
    }
}

// Each pass starts one row lower and wraps after the last full screen: with 40 rows of 64 the tops
// run from 0 to 24, then 0 again. The + 1 in the divisor is what lets 24 be reached.
void scroll(benchmark::State& st) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    SheetLayout l = layout_for(40);
    SheetTextCache cache;
    int top = 0;
    for (auto _ : st) {
        l.top = top;
        top = (top + 1) % (kTracks - l.rows + 1);
        lay_out_rows(l, busy_song());
        QPainter p(&image);
        paint_sheet(p, l, SheetColours{}, kWidth, kHeight, cache);
    }
}

// The texts are laid out and converted to QString before timing, so the loop pays for the painter,
// the white fill and drawText alone. Each gets a rectangle 200 pixels wide, whatever its column's
// width.
void plain_drawtext(benchmark::State& st) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    SheetLayout l = layout_for(kTracks);
    lay_out_rows(l, busy_song());
    std::vector<std::pair<QRect, QString>> cells;
    for (size_t r = 0; r < l.visible.size(); ++r)
        for (int c = 0; c < kSheetColumns; ++c)
            cells.push_back(
                {QRect(l.geometry.left[size_t(c)], l.geometry.row_top(int(r)), 200, l.geometry.h),
                 QString::fromLatin1(l.visible[r].cells[size_t(c)].c_str())});
    for (auto _ : st) {
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        for (const auto& [rect, text] : cells)
            p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

// Keeps each benchmark's median for the figures main prints, then hands the runs to the base
// class, without which the usual console table would be missing.
class Collect : public benchmark::ConsoleReporter {
  public:
    // Keyed by the bare function name, such as full_redraw, without the suffixes for minimum time
    // and repetitions. The values are milliseconds only as long as main registers the runs with
    // kMillisecond.
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                ms[r.run_name.function_name] = r.GetAdjustedRealTime(); // in the runs' unit, ms
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    // QApplication reads the platform when it is constructed, so this comes first; a value already
    // set is kept.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    using Fn = void (*)(benchmark::State&);
    const std::pair<const char*, Fn> runs[] = {{"full_redraw", full_redraw},
                                               {"layout_only", layout_only},
                                               {"scroll", scroll},
                                               {"plain_drawtext", plain_drawtext}};
    // The medians that Collect looks for depend on the repetitions: the library computes
    // aggregates from two or more.
    for (auto [name, fn] : runs)
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const auto& [name, value] : reporter.ms) std::printf("%s_ms: %.3f\n", name.c_str(), value);
    // count comes before the lookups because operator[] on a map would add a missing
    // plain_drawtext as 0 and make that the divisor.
    if (reporter.ms.count("full_redraw") && reporter.ms.count("plain_drawtext")) {
        std::printf("full_redraw_vs_plain_drawtext: %.2f\n",
                    reporter.ms["full_redraw"] / reporter.ms["plain_drawtext"]);
        std::printf("scroll_vs_plain_drawtext: %.2f\n",
                    reporter.ms["scroll"] / reporter.ms["plain_drawtext"]);
    }
    return 0;
}

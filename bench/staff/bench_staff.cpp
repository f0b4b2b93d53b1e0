// The staff window's cost for one page of four systems on Qt's offscreen platform, into a
// 1280x800 image, divided by the bars the page shows:
//   layout_paint: the score model built for each system, laid out and painted;
//   layout_only: the model built and laid out, nothing painted;
//   plain_loop: the same notes drawn as ellipses with a stem each over five lines per staff,
//     no model and no layout: the floor any staff painter stands on.
#include "bench/median_reporter.h"
#include "music_font.h"
#include "staff_layout.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace virella;

namespace {

constexpr int kWidth = 1280, kHeight = 800;
constexpr uint32_t P = 480;

// 64 bars of eighth notes, a two-note chord on every beat, a bass note per half bar.
const std::vector<Event>& tune() {
    static const std::vector<Event> events = [] {
        std::vector<Event> ev;
        auto note = [&](uint32_t on, uint32_t len, uint8_t pitch) {
            ev.push_back(Event{0x90, on, pitch, 90, 0});
            ev.push_back(Event{0x90, on + len, pitch, 0, 0});
        };
        for (uint32_t bar = 0; bar < 64; ++bar)
            for (uint32_t e = 0; e < 8; ++e) {
                const uint32_t t = (bar * 8 + e) * P / 2;
                note(t, P / 2, uint8_t(64 + (bar + e * 3) % 14));
                if (e % 2 == 0) note(t, P / 2, uint8_t(72 + (bar + e) % 7));
                if (e % 4 == 0) note(t, 2 * P, uint8_t(41 + bar % 12));
            }
        std::stable_sort(ev.begin(), ev.end(),
                         [](const Event& a, const Event& b) { return a.time < b.time; });
        ev.push_back(Event{DATA_END, 65 * 4 * P, 0, 0, 0});
        return ev;
    }();
    return events;
}

score::TrackSource source() {
    score::TrackSource s;
    s.events = tune();
    s.ppq = P;
    s.key = 1;
    return s;
}

const staff::MusicFont& font() {
    static const staff::MusicFont f(36);
    return f;
}

staff::LayoutOptions options() {
    staff::LayoutOptions o;
    o.width = kWidth;
    o.systems = 4;
    return o;
}

staff::PageGeometry page() {
    staff::MusicMetrics m = font().metrics();
    m.caption = 20;
    return staff::layout_page(source(), 1, options(), m);
}

uint32_t bars_on_page() {
    uint32_t bars = 0;
    for (const staff::SystemGeometry& s : page().systems) bars += s.line.measures;
    return bars;
}

void layout_paint(benchmark::State& st) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : st) {
        const staff::PageGeometry g = page();
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        staff::paint_page(p, g, font(), QRect());
        benchmark::DoNotOptimize(image.bits());
    }
}

void layout_only(benchmark::State& st) {
    for (auto _ : st) {
        const staff::PageGeometry g = page();
        benchmark::DoNotOptimize(g.glyphs.data());
    }
}

void plain_loop(benchmark::State& st) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    const staff::PageGeometry g = page();
    const uint32_t end = g.end_tick;
    const std::vector<Event>& ev = tune();
    for (auto _ : st) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillRect(image.rect(), Qt::white);
        p.setPen(Qt::black);
        for (int s = 0; s < 8; ++s)
            for (int l = 1; l <= 5; ++l)
                p.drawLine(0, 40 + s * 90 + l * 6, kWidth, 40 + s * 90 + l * 6);
        const double per_tick = double(kWidth) * 4 / double(end);
        for (const Event& e : ev) {
            if (e.time >= end) break;
            if (!is_note_on(e)) continue;
            const double xs = e.time * per_tick;
            const int system = int(xs / kWidth);
            const int x = int(xs) % kWidth;
            const int y = 40 + system * 180 + (127 - e.data1) * 2 - 60;
            p.setBrush(Qt::black);
            p.drawEllipse(QRect(x, y - 3, 10, 6));
            p.drawLine(x + 9, y, x + 9, y - 21);
        }
        benchmark::DoNotOptimize(image.bits());
    }
}

BENCHMARK(layout_paint)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(layout_only)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(plain_loop)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bars = bars_on_page();
    std::printf("\nbars_on_page: %.0f\n", bars);
    for (const auto& [name, s] : reporter.seconds)
        std::printf("%s_per_bar_ms: %.4f\n", name.c_str(), s * 1000.0 / bars);
    if (reporter.seconds.count("plain_loop") && reporter.seconds["plain_loop"] > 0)
        std::printf("layout_paint_vs_plain_loop: %.2f\n",
                    reporter.seconds["layout_paint"] / reporter.seconds["plain_loop"]);
    benchmark::Shutdown();
    return 0;
}

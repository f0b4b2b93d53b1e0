// The note editor's picture, drawn from its PageView record: the status strip, the measure
// lines, the ruler, the subdivision dots, the octave lines, the bars and the keyboard.
#include "note_editor_view.h"

#include "notes/note_names.h"
#include "timefmt/timefmt.h"

#include <QPainter>

namespace virella::note {

namespace {

// The width is just generous: callers give a start column and needn't measure their text.
void text_at(QPainter& p, int x, int top, int height, const QString& text) {
    p.drawText(QRect(x, top, 2000, height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               text);
}

// Exactly width characters, as the last argument also cuts longer text: "127" padded to 4 is "127
// ".
QString padded(const QString& s, int width) {
    return s.leftJustified(width, QLatin1Char(' '), true);
}

} // namespace

// Draws back to front, as later parts cover earlier ones: the backgrounds, the lines and dots, the
// bars, then the keyboard. It reads view_ without rebuilding it, so the entries and the
// highlighted index must already agree.
void NoteEditorView::paint(QPainter& p, const QRect& dirty) {
    const Layout& l = layout_;
    const int cu = l.metrics.column_unit;
    const QColor black(Qt::black), white(Qt::white), gray(128, 128, 128);
    p.setPen(black);
    p.setFont(font());

    // The status strip: labels, the highlighted note's values, the mouse texts.
    const int strip = l.grid.top;
    // The strip is everything above the grid. Filling it first wipes the old values, so with no
    // highlighted note those places stay blank.
    if (dirty.top() < strip) {
        p.fillRect(QRect(0, 0, l.width, strip), palette().color(QPalette::Window));
        p.setPen(palette().color(QPalette::WindowText));
        // Columns are in units of cu. Each value below starts a little after its label, such as
        // the note name at 7 after "Note:" at 2, so the two sets of numbers have to be changed
        // together.
        const struct {
            int column;
            const char* text;
        } labels[] = {{2, "Note:"}, {12, "Vel:"}, {21, "Ch:"}, {28, "Pos:"}, {46, "Mouse:"}};
        for (const auto& lab : labels) text_at(p, lab.column * cu, 0, strip, lab.text);
        if (view_.highlighted >= 0) {
            const Event& on = view_.entries[size_t(view_.highlighted)].on;
            text_at(p, 7 * cu, 0, strip,
                    padded(QString::fromStdString(host_.note_names().name(on.data1)), 5));
            text_at(p, 17 * cu, 0, strip, padded(QString::number(on.data2), 4));
            // The low four bits hold the channel as 0..15 and people count from 1: status 0x93
            // shows 4.
            text_at(p, 25 * cu, 0, strip, padded(QString::number((on.status & 0x0F) + 1), 3));
            text_at(p, 33 * cu, 0, strip,
                    QString::fromStdString(position_text(song().metermap, ppq(), on.time)) +
                        QStringLiteral("  "));
        }
        text_at(p, 53 * cu, 0, strip, padded(mouse_pitch_, 4));
        text_at(p, 58 * cu, 0, strip, padded(mouse_position_, 10));
        p.setPen(black);
    }

    const Rect& g = l.grid;
    const int gw = g.width(), gh = g.height();
    // Only the status strip is out of date (the mouse texts): the rest stays as it was.
    if (!dirty.intersects(QRect(0, g.top, l.width, l.height - g.top))) return;
    p.fillRect(QRect(g.left, g.top, gw, gh), white);
    p.fillRect(QRect(0, l.ruler.top, l.width, l.ruler.height()), white);
    p.fillRect(QRect(0, g.top, g.left, gh), white);

    // Measure lines, beat ticks and measure numbers.
    QPen dotted(black, 0, Qt::DotLine);
    // With white keys 12 pixels high a beat tick is 7 pixels long.
    const int beat_tick = l.white / 2 + 1;
    const int ruler_top = l.ruler.top, ruler_bottom = l.ruler.bottom - 1;
    p.drawLine(g.left, ruler_top, g.left, ruler_bottom);
    // One number for each measure: into how many parts its beats are split by dots.
    const std::vector<int> parts = subdivision_parts(view_.measures, host_.zoom_measures());
    int prev_x = 0;
    for (size_t m = 0; m < view_.measures.size(); ++m) {
        const MeasureGrid& mg = view_.measures[m];
        const uint32_t end_tick = mg.start + mg.length;
        // The measure may run past the page, so its end is cut to just after the axis's last tick
        // and then to the last column: in a grid 600 wide the line stands at 599 at most.
        const int end_x = std::min(view_.axis.x_of(std::min(end_tick, view_.axis.end + 1)), gw - 1);
        p.setPen(dotted);
        p.drawLine(g.left + end_x, g.top, g.left + end_x, g.bottom - 1);
        p.setPen(black);
        p.drawLine(g.left + end_x, ruler_top, g.left + end_x, ruler_bottom);
        // A beat length of 0 draws no ticks or dots.
        for (uint32_t b = 0; b < mg.beats && mg.beat; ++b) {
            const int x = g.left + view_.axis.x_of(mg.start + b * mg.beat);
            p.drawLine(x, ruler_top, x, ruler_top + beat_tick - 1);
            // Subdivision dots on each white-key boundary.
            const int n = parts[m];
            // Starts at 1 because part 0 is the beat itself, dotted below. Multiplying before
            // dividing keeps the parts even: a beat of 480 in 3 parts gives 160 and 320.
            for (int k = 1; k < n; ++k) {
                const int dx = g.left + view_.axis.x_of(mg.start + b * mg.beat + mg.beat * k / n);
                for (int y = g.bottom - l.white; y > g.top; y -= l.white) p.drawPoint(dx, y);
            }
            // The first beat is left out, as it falls on the line that bounds the measure.
            if (b > 0) {
                for (int y = g.bottom - l.white; y > g.top; y -= l.white) p.drawPoint(x, y);
            }
        }
        // The number is centred between the previous measure line and this one, which is why
        // prev_x is carried along.
        const QRect number(g.left + prev_x, ruler_top + 2, end_x - prev_x, l.metrics.line_unit);
        p.drawText(number, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                   QString::number(view_.page.first_measure + m).leftJustified(2));
        prev_x = end_x;
    }

    // Octave lines, the grid bottom and the ruler bottom.
    for (int y = g.top; y < g.bottom; y += 7 * l.white) p.drawLine(g.left, y, g.right - 1, y);
    p.drawLine(0, g.bottom, g.right - 1, g.bottom);
    p.drawLine(0, ruler_bottom, g.right - 1, ruler_bottom);

    // The bars.
    const editing::RegionList& regions = host_.edit_state().regions;
    // Entries are placed relative to the grid, hence the translation; the clip keeps bars that
    // reach past the page off the keyboard and the ruler. The keyboard is drawn in canvas
    // coordinates again, so restore() must come first.
    p.save();
    p.setClipRect(QRect(g.left, g.top, gw, gh), Qt::IntersectClip);
    p.translate(g.left, g.top);
    p.setPen(black);
    for (size_t i = 0; i < view_.entries.size(); ++i) {
        const NoteEntry& e = view_.entries[i];
        if (!entry_drawn(e, l)) continue;
        // White for the highlighted note wins over the regions. Otherwise a note is black if it
        // starts in a region or none is marked, and gray if it starts outside; where it ends
        // doesn't matter.
        QColor fill = gray;
        if (int(i) == view_.highlighted)
            fill = white;
        else if (regions.count == 0 || regions.inside(e.on.time))
            fill = black;
        const QRect bar(e.left, e.top, std::max(e.right - e.left, 1), e.bottom - e.top);
        p.fillRect(bar, fill);
        // With a one-pixel pen drawRect() covers one pixel more than the size it is given, so the
        // outline is shrunk to stay on the fill. It also keeps the white bar visible on the white
        // grid.
        p.drawRect(bar.adjusted(0, 0, -1, -1));
    }
    p.restore();

    // The octave label and the keyboard.
    text_at(p, cu, g.bottom + 1, l.metrics.line_unit + 2,
            QStringLiteral("C%1").arg(l.lowest_octave - 2, -3));
    const int kw = l.keyboard.width();
    p.drawLine(kw - 1, g.top, kw - 1, g.bottom);
    // Black keys take ten eighteenths of the width: 20 pixels of 36.
    const int black_len = kw * 10 / 18;
    for (int k = 0; k < l.visible_octaves * 7; ++k) {
        // White keys are counted from the bottom, with C at each multiple of 7, and y is the lower
        // edge of key k. A black key is centred on that edge, between k - 1 and k; 0 and 3 are the
        // edges B to C and E to F, which have none.
        const int y = g.bottom - k * l.white;
        p.drawLine(0, y, kw - 1, y);
        const int white_in_octave = k % 7;
        // A black key above C, D, F, G and A.
        if (k > 0 && white_in_octave != 0 && white_in_octave != 3)
            p.fillRect(QRect(0, y - l.black / 2, black_len, l.black), black);
    }
    // The loop draws lower edges only, so the top key still needs its upper one.
    p.drawLine(0, g.top, kw - 1, g.top);
}

} // namespace virella::note

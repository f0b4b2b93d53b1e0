/*
 * Draws the picture of a tool button from a one-character code. draw_tool_glyph() looks the code
 * up in kGlyphs and shows a music-font symbol, a short text or one of the drawing functions; a
 * code without a row is shown as its own character. The drawing functions rely on the pen and the
 * transform that draw_tool_glyph() sets up, so they make sense only when called from there.
 */
#include "kit/tool_glyphs.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace virella::kit {

namespace {

using Draw = void (*)(QPainter&, const QRectF&);

// The symbol is tried first, then the text, then the drawing. A row with neither symbol nor text
// must name a drawing function, because that pointer is called without a test; blank() serves a
// button that shows nothing.
struct Glyph {
    char code;
    char32_t symbol; // a musical symbol of Noto Music, 0 when drawn
    Draw draw;       // the program's own drawing, in a unit box
    const char* text = nullptr;
};

// The program's drawings, in a box of 0..1 on both axes.
void mark(QPainter& p, const QRectF&) { // a range between two bars
    p.drawLine(QLineF(0.2, 0.15, 0.2, 0.85));
    p.drawLine(QLineF(0.8, 0.15, 0.8, 0.85));
    p.drawLine(QLineF(0.2, 0.5, 0.8, 0.5));
    p.drawLine(QLineF(0.2, 0.5, 0.35, 0.4));
    p.drawLine(QLineF(0.2, 0.5, 0.35, 0.6));
    p.drawLine(QLineF(0.8, 0.5, 0.65, 0.4));
    p.drawLine(QLineF(0.8, 0.5, 0.65, 0.6));
}
// The outline starts and closes at the point, lower left; the last line parts the point from the
// shaft.
void pencil(QPainter& p, const QRectF&) {
    QPainterPath body;
    body.moveTo(0.25, 0.85);
    body.lineTo(0.3, 0.65);
    body.lineTo(0.75, 0.2);
    body.lineTo(0.85, 0.3);
    body.lineTo(0.4, 0.75);
    body.closeSubpath();
    p.drawPath(body);
    p.drawLine(QLineF(0.3, 0.65, 0.4, 0.75));
}
void quantize(QPainter& p, const QRectF&) { // a grid with a note snapped to it
    for (double x : {0.2, 0.5, 0.8}) p.drawLine(QLineF(x, 0.2, x, 0.8));
    // Filled with the pen's colour because the brush is empty here. The note begins exactly on the
    // middle line at 0.5 and ends on the right one.
    p.fillRect(QRectF(0.5, 0.42, 0.3, 0.16), p.pen().color());
}
void step(QPainter& p, const QRectF&) { // stairs
    QPainterPath s;
    s.moveTo(0.15, 0.85);
    s.lineTo(0.15, 0.65);
    s.lineTo(0.4, 0.65);
    s.lineTo(0.4, 0.45);
    s.lineTo(0.65, 0.45);
    s.lineTo(0.65, 0.25);
    s.lineTo(0.85, 0.25);
    p.drawPath(s);
}
void lock(QPainter& p, const QRectF&) {
    p.drawRect(QRectF(0.25, 0.45, 0.5, 0.4));
    // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the ellipse. It
    // ends at y 0.425, just above the body's top edge at 0.45.
    p.drawArc(QRectF(0.33, 0.15, 0.34, 0.55), 0, 180 * 16);
}
void limit(QPainter& p, const QRectF&) {
    p.drawLine(QLineF(0.15, 0.2, 0.85, 0.2));
    p.drawLine(QLineF(0.15, 0.8, 0.85, 0.8));
    QPainterPath wave;
    wave.moveTo(0.15, 0.5);
    // The control heights 0.1 and 0.9 lie beyond the two lines, but the curve only leans towards
    // them and stays between about 0.38 and 0.62.
    wave.cubicTo(0.35, 0.1, 0.6, 0.9, 0.85, 0.5);
    p.drawPath(wave);
}
// An arrow up on the left beside an arrow down on the right.
void invert(QPainter& p, const QRectF&) {
    p.drawLine(QLineF(0.35, 0.15, 0.35, 0.85));
    p.drawLine(QLineF(0.35, 0.15, 0.22, 0.3));
    p.drawLine(QLineF(0.35, 0.15, 0.48, 0.3));
    p.drawLine(QLineF(0.65, 0.15, 0.65, 0.85));
    p.drawLine(QLineF(0.65, 0.85, 0.52, 0.7));
    p.drawLine(QLineF(0.65, 0.85, 0.78, 0.7));
}
void shift(QPainter& p, const QRectF&) {
    p.drawLine(QLineF(0.5, 0.15, 0.5, 0.85));
    p.drawLine(QLineF(0.5, 0.15, 0.3, 0.35));
    p.drawLine(QLineF(0.5, 0.15, 0.7, 0.35));
    p.drawLine(QLineF(0.5, 0.85, 0.3, 0.65));
    p.drawLine(QLineF(0.5, 0.85, 0.7, 0.65));
}
void smooth(QPainter& p, const QRectF&) {
    QPainterPath s;
    s.moveTo(0.1, 0.75);
    // Both curves run level into the peak at (0.5, 0.25), so they join without a corner.
    s.cubicTo(0.35, 0.75, 0.35, 0.25, 0.5, 0.25);
    s.cubicTo(0.65, 0.25, 0.65, 0.75, 0.9, 0.75);
    p.drawPath(s);
}
void thin(QPainter& p, const QRectF&) { // a comb with teeth missing
    p.drawLine(QLineF(0.1, 0.8, 0.9, 0.8));
    for (double x : {0.15, 0.45, 0.75}) p.drawLine(QLineF(x, 0.3, x, 0.8));
    for (double x : {0.3, 0.6, 0.9}) p.drawLine(QLineF(x, 0.65, x, 0.8));
}
void erase(QPainter& p, const QRectF&) {
    p.drawLine(QLineF(0.22, 0.22, 0.78, 0.78));
    p.drawLine(QLineF(0.78, 0.22, 0.22, 0.78));
}
void fit(QPainter& p, const QRectF&) { // a stopwatch
    p.drawEllipse(QRectF(0.2, 0.25, 0.6, 0.6));
    p.drawLine(QLineF(0.5, 0.55, 0.5, 0.35));
    p.drawLine(QLineF(0.5, 0.55, 0.65, 0.6));
    p.drawLine(QLineF(0.45, 0.15, 0.55, 0.15));
}
void scale(QPainter& p, const QRectF&) { // a short bar stretched to a tall one
    p.drawRect(QRectF(0.15, 0.6, 0.2, 0.25));
    p.drawRect(QRectF(0.6, 0.2, 0.2, 0.65));
    p.drawLine(QLineF(0.38, 0.55, 0.55, 0.35));
}

// The staff palette's own drawings.
void magnify(QPainter& p, const QRectF&) { // ZOOM: a magnifying glass
    p.drawEllipse(QRectF(0.2, 0.15, 0.45, 0.45));
    p.drawLine(QLineF(0.58, 0.55, 0.85, 0.85));
}
void snap(QPainter& p, const QRectF&) { // SNAP: a head drawn to a grid line
    for (double x : {0.2, 0.5, 0.8}) p.drawLine(QLineF(x, 0.15, x, 0.85));
    p.drawEllipse(QRectF(0.38, 0.4, 0.24, 0.2));
}
void blank(QPainter&, const QRectF&) {} // RESERVED: an empty button

// The codes are arbitrary keys, not initials: 'S' is the pencil. They must be unique, since find()
// stops at the first match.
const Glyph kGlyphs[] = {
    {'T', 0, mark},
    {'S', 0, pencil},
    {'N', 0, nullptr, "Trk"},
    {'9', 0, nullptr, "Ch"},
    {'8', 0, nullptr, "Vel"},
    {'0', 0, quantize},
    {'6', U'\U0001D15D', nullptr}, // whole note
    {'5', U'\U0001D15E', nullptr},
    {'1', U'\U0001D15F', nullptr},
    {'2', U'\U0001D160', nullptr},
    {'3', U'\U0001D161', nullptr},
    {'4', U'\U0001D162', nullptr},
    {'O', U'\U0001D163', nullptr}, // sixty-fourth
    {'K', 0, step},
    {'7', U'\U0001D16D', nullptr}, // augmentation dot
    {'Q', 0, nullptr, "3"},        // triplet
    {'A', U'\U0001D17D', nullptr}, // tenuto: full length
    {'B', U'\U0001D17C', nullptr}, // staccato
    {'C', 0, lock},
    {'F', 0, limit},
    {'E', 0, invert},
    {'I', 0, scale},
    {'D', 0, shift},
    {'G', 0, smooth},
    {'H', 0, thin},
    {'J', 0, erase},
    {'L', 0, fit},
    // The staff palette.
    {':', 0, nullptr, "Res"},
    {';', 0, nullptr, "Opt"},
    {'=', 0, magnify},
    {'<', 0, snap},
    {'>', 0, blank},
};

const Glyph* find(char code) {
    for (const Glyph& g : kGlyphs)
        if (g.code == code) return &g;
    return nullptr;
}

void draw_text(QPainter& p, const QRectF& box, const QString& text, const QString& family,
               double size) {
    QFont font(family);
    // Qt refuses pixel sizes below 1, hence the lower bound. A size of 7.56 becomes 8.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, text);
}

} // namespace

bool has_tool_glyph(char code) {
    return find(code) != nullptr;
}

void draw_tool_glyph(QPainter& p, const QRectF& box, char code, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A width of 0 means one pixel under any transform; the text branches use this pen only for
    // its colour.
    p.setPen(QPen(colour, 0));
    p.setBrush(Qt::NoBrush);
    const Glyph* g = find(code);
    const double side = std::min(box.width(), box.height());
    if (!g) {
        draw_text(p, box, QString(QChar(code)), "Liberation Sans", side * 0.6);
    } else if (g->symbol) {
        const char32_t s = g->symbol;
        // These symbols lie above U+FFFF and take two UTF-16 units, so a single QChar could not
        // hold them.
        draw_text(p, box, QString::fromUcs4(&s, 1), kMusicFamily, side * 0.8);
    } else if (g->text) {
        // The second character tells the length: for "3" it is the closing zero and the text gets
        // 0.6 of the side, while "Trk" gets 0.42 to fit. A text must therefore not be empty.
        draw_text(p, box, QString::fromLatin1(g->text), "Liberation Sans",
                  side * (g->text[1] ? 0.42 : 0.6));
    } else {
        // A centred square, so that a drawing keeps its proportions in an oblong box.
        const QRectF unit(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
        p.translate(unit.topLeft());
        p.scale(side, side);
        // The painter's scale multiplies the pen too: at side 18 the width is 0.083, which comes
        // out as 1.5 pixels. A plain 1.5 would be wider than the whole glyph.
        QPen pen(colour, 1.5 / side);
        p.setPen(pen);
        g->draw(p, unit);
    }
    p.restore();
}

} // namespace virella::kit

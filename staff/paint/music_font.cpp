// The one table from the original music font's codes to Noto Music, and the page's painter.
#include "music_font.h"

#include <score/glyphs.h>

#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cmath>

namespace virella::staff {

namespace {
namespace g = score::glyph;

// Draws a laid-out page with outlines taken from a Unicode music font. The table ties each score
// code to a symbol and to an anchor, the rule for seating it in its cell. The MusicFont
// constructor scales and shifts every outline once, stores it by code, and measures the widths
// that the layout needs. A page should therefore be laid out with the metrics of the font that
// paints it. paint_page then walks the page's lists, skipping items outside the clip.
constexpr std::array<GlyphEntry, 24> kTable{{
    {g::g_clef, U'\U0001D11E', Anchor::staff},
    {g::f_clef, U'\U0001D122', Anchor::staff},
    {g::filled_head, U'\U0001D158', Anchor::centre},
    {g::half_head, U'\U0001D157', Anchor::centre},
    {g::whole_head, U'\U0001D15D', Anchor::centre},
    {g::dot, U'\U0001D16D', Anchor::centre},
    {g::natural, U'\u266E', Anchor::centre},
    {g::sharp, U'\u266F', Anchor::centre},
    {g::flat, U'\u266D', Anchor::centre},
    {g::rest[0], U'\U0001D145', Anchor::staff},
    {g::rest[1], U'\U0001D144', Anchor::staff},
    {g::rest[2], U'\U0001D143', Anchor::staff},
    {g::rest[3], U'\U0001D142', Anchor::staff},
    {g::rest[4], U'\U0001D13D', Anchor::staff},
    {g::rest[5], U'\U0001D13C', Anchor::staff},
    {g::rest[6], U'\U0001D13B', Anchor::staff},
    {g::flag_up[3], U'\U0001D16E', Anchor::flag_up},
    {g::flag_up[2], U'\U0001D16F', Anchor::flag_up},
    {g::flag_up[1], U'\U0001D170', Anchor::flag_up},
    {g::flag_up[0], U'\U0001D171', Anchor::flag_up},
    {g::flag_down[3], U'\U0001D16E', Anchor::flag_down},
    {g::flag_down[2], U'\U0001D16F', Anchor::flag_down},
    {g::flag_down[1], U'\U0001D170', Anchor::flag_down},
    {g::flag_down[0], U'\U0001D171', Anchor::flag_down},
}};

constexpr char32_t kFiveLineStaff = U'\U0001D11A';

// Glyph index 0 is the font's missing-glyph box, so it counts as absent and gives an empty path
// rather than a drawn box.
QPainterPath glyph_path(const QRawFont& raw, char32_t symbol) {
    const QList<quint32> idx = raw.glyphIndexesForString(QString::fromUcs4(&symbol, 1));
    if (idx.isEmpty() || idx.front() == 0) return {};
    return raw.pathForGlyph(idx.front());
}

} // namespace

const std::array<GlyphEntry, 24>& glyph_table() {
    return kTable;
}

QColor colour_of(Colour c) {
    return c == Colour::red ? QColor(Qt::red) : QColor(Qt::black);
}

// A unit below 12 is raised to 12, which keeps the layout's p / 12 and p / 9 steps at 1 pixel or
// more. Callers should read the unit back from metrics().
MusicFont::MusicFont(int unit) : unit_(std::max(unit, 12)) {
    const int p = unit_;
    const qreal space = p / 6.0;
    QFont family(kMusicFamily);
    // The size is only a reference for reading outlines; the scale below cancels it.
    family.setPixelSize(100);
    QRawFont probe = QRawFont::fromFont(family);
    const QPainterPath staff = probe.isValid() ? glyph_path(probe, kFiveLineStaff) : QPainterPath();
    // Validity rests on the five-line staff having an outline, since every other glyph is scaled
    // by it.
    valid_ = !staff.isEmpty();
    metrics_.unit = p;
    digits_font_ = QFont(QStringLiteral("DejaVu Serif"));
    digits_font_.setBold(true);
    digits_font_.setPixelSize(std::max(int(std::lround(2.6 * space)), 6));
    number_font_ = QFont(QStringLiteral("DejaVu Sans"));
    number_font_.setPixelSize(std::max(p / 4, 7));
    metrics_.number_height = number_font_.pixelSize();
    // The text fonts are set by now, so numbers can still be drawn without the music font; the
    // glyph widths keep their defaults.
    if (!valid_) return;

    // The font's staff: its lines' span is four staff spaces.
    const QRectF sb = staff.boundingRect();
    const qreal scale = 4.0 * space / std::max(sb.height(), 1.0);
    const qreal staff_top = sb.top() * scale; // the font's top line, below its baseline
    QTransform to_unit;
    to_unit.scale(scale, scale);
    for (const GlyphEntry& e : kTable) {
        QPainterPath path = to_unit.map(glyph_path(probe, e.symbol));
        if (path.isEmpty()) continue;
        const QRectF b = path.boundingRect();
        switch (e.anchor) {
        case Anchor::centre:
            // Moves the left edge to 0 and the middle to p / 2, where the layout expects a
            // notehead's centre.
            path.translate(-b.left(), p / 2.0 - b.center().y());
            break;
        case Anchor::staff:
            // Moves by the font's staff, not by the glyph's own box, so a clef keeps its height
            // relative to the lines. The top line lands at p / 6, 6 pixels down at unit 36.
            path.translate(-b.left(), p / 6.0 - staff_top);
            break;
        case Anchor::flag_up:
            path.translate(-b.left(), p / 2.0 - b.top());
            break;
        case Anchor::flag_down: {
            QTransform flip;
            flip.scale(1, -1);
            path = flip.map(path);
            // Mirroring changes the vertical extent, so the box is measured again; b still
            // describes the unflipped flag.
            const QRectF f = path.boundingRect();
            path.translate(-f.left(), p / 2.0 - f.bottom());
            break;
        }
        }
        // Noto's whole rest hangs from its middle line; ours hangs from the fourth line.
        if (e.code == g::rest[score::whole]) path.translate(0, -space);
        // The index is masked to seven bits just as path() does; both must use the same mask.
        paths_[e.code & 0x7F] = path;
    }
    // Measures stored outlines, so it must run after the loop has filled paths_. A missing glyph
    // measures 0.
    auto width_of = [&](uint8_t code) { return int(std::ceil(path(code).boundingRect().width())); };
    // Slots are two head widths wide and note_at divides by that, so the floor of 4 also keeps the
    // divisor above zero.
    metrics_.head_width = std::max(width_of(g::filled_head), 4);
    metrics_.clef_width = std::max(width_of(g::g_clef), width_of(g::f_clef)) + int(space);
    metrics_.accidental_width = std::max(width_of(g::sharp), width_of(g::flat)) + 1;
    int rest = 0;
    for (uint8_t code : g::rest) rest = std::max(rest, width_of(code));
    metrics_.rest_width = rest;
}

void MusicFont::draw(QPainter& painter, const Glyph& glyph) const {
    const QPainterPath& p = path(glyph.code);
    if (p.isEmpty()) return;
    painter.fillPath(p.translated(glyph.x, glyph.y), colour_of(glyph.colour));
}

// A time signature is centred on its point, while a measure number hangs below it, centred across.
// The boxes are larger than the text to leave it room.
void MusicFont::draw_number(QPainter& painter, const Number& n) const {
    const QString text = QString::number(n.value);
    painter.setPen(Qt::black);
    if (n.time_signature) {
        painter.setFont(digits_font_);
        const int h = digits_font_.pixelSize() * 2;
        painter.drawText(QRect(n.x - h, n.y - h / 2, 2 * h, h), Qt::AlignCenter, text);
    } else {
        painter.setFont(number_font_);
        const int h = number_font_.pixelSize() * 2;
        painter.drawText(QRect(n.x - 2 * h, n.y, 4 * h, h), Qt::AlignHCenter | Qt::AlignTop, text);
    }
}

namespace {

// A null clip accepts everything. The corners are sorted first because a segment may run in either
// direction, and the margin allows for ink beyond the bare coordinates.
bool near(const QRect& clip, int x1, int y1, int x2, int y2, int margin) {
    if (clip.isNull()) return true;
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                 QPoint(std::max(x1, x2), std::max(y1, y2)))
        .adjusted(-margin, -margin, margin, margin)
        .intersects(clip);
}

} // namespace

void paint_page(QPainter& painter, const PageGeometry& page, const MusicFont& font,
                const QRect& clip) {
    const int p = page.metrics.unit;
    const int thin = std::max(1, p / 36);
    const int beam = std::max(2, p / 16);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const Segment& s : page.segments) {
        if (!near(clip, s.x1, s.y1, s.x2, s.y2, beam)) continue;
        // Flat caps stop a line exactly at its end points; square caps would push beams past their
        // stems.
        painter.setPen(QPen(colour_of(s.colour), s.pen == Pen::beam ? beam : thin, Qt::SolidLine,
                            Qt::FlatCap));
        painter.drawLine(s.x1, s.y1, s.x2, s.y2);
    }
    for (const Glyph& g : page.glyphs)
        if (near(clip, g.x, g.y, g.x, g.y + p, p)) font.draw(painter, g);
    for (const Number& n : page.numbers)
        if (near(clip, n.x, n.y, n.x, n.y, p)) font.draw_number(painter, n);
    // Drawing segments and numbers changes the pen, so it is set again here. Without a brush the
    // arcs are not filled.
    painter.setPen(QPen(Qt::black, thin));
    painter.setBrush(Qt::NoBrush);
    for (const TieArc& t : page.ties) {
        if (!near(clip, t.x1, t.y, t.x2, t.y, p / 4)) continue;
        const int dir = t.above ? -1 : 1;
        for (int k = 0; k < 2; ++k) {
            QPainterPath arc(QPointF(t.x1, t.y));
            // The second arc is shallower by one pen width but shares both ends, so the tie is
            // thick in the middle and thin at the tips.
            const qreal depth = t.depth - k * thin;
            // A quadratic curve reaches half its control point's height, hence the factor 2: depth
            // 6 puts the control point 12 away and the peak at 6.
            arc.quadTo(QPointF((t.x1 + t.x2) / 2.0, t.y + dir * 2 * depth), QPointF(t.x2, t.y));
            painter.drawPath(arc);
        }
    }
}

} // namespace virella::staff

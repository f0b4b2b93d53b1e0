// The music font of the staff window and the printer: the original font's character codes
// mapped, through one table, to the Unicode musical symbols of Noto Music, each placed in a
// cell of the staff unit's height as the original glyphs were (a notehead's centre half a unit
// below its origin, clefs and rests standing on the staff whose top is the origin).
#pragma once
#include "staff_layout.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>

#include <array>

class QPainter;

namespace virella::staff {

inline constexpr const char* kMusicFamily = "Noto Music";

// How a glyph sits in its cell.
enum class Anchor : uint8_t {
    centre,    // its middle half a unit below the origin (heads, accidentals, dots)
    staff,     // standing on the font's own staff, matched to the cell's staff lines
    flag_up,   // its top at the cell's middle (the free end of an up stem)
    flag_down, // the up flag mirrored, its bottom at the cell's middle
};

struct GlyphEntry {
    uint8_t code;    // the original font's character code
    char32_t symbol; // the Unicode character drawn for it
    Anchor anchor;
};
// The table, one entry per code the score uses.
const std::array<GlyphEntry, 24>& glyph_table();

class MusicFont {
  public:
    // The font for staff unit `unit` (pixels); valid() is false when Noto Music is missing.
    explicit MusicFont(int unit);
    bool valid() const { return valid_; }
    int unit() const { return unit_; }
    // The widths the layout needs; the caption is the caller's.
    MusicMetrics metrics() const { return metrics_; }
    // The outline of a code, placed relative to its origin; empty for an unknown code.
    const QPainterPath& path(uint8_t code) const { return paths_[code & 0x7F]; }

    void draw(QPainter& painter, const Glyph& glyph) const;
    void draw_number(QPainter& painter, const Number& number) const;
    QFont number_font() const { return number_font_; }

  private:
    int unit_;
    bool valid_ = false;
    MusicMetrics metrics_;
    std::array<QPainterPath, 128> paths_{};
    QFont digits_font_;
    QFont number_font_;
};

QColor colour_of(Colour c);

// Paints a page's geometry: staff lines, stems, beams, ledger and bar lines, then glyphs,
// numbers and ties. `clip` limits the items drawn (null: all).
void paint_page(QPainter& painter, const PageGeometry& page, const MusicFont& font,
                const QRect& clip);

} // namespace virella::staff

// The one glyph table of the editors' tool palettes: each tool's code in the original "Notes"
// font, drawn either from Noto Music's musical symbols or as the program's own small drawing.
#pragma once
#include <QColor>
#include <QRectF>

class QPainter;

namespace virella::kit {

// The family the note glyphs come from (Debian's fonts-noto-core).
inline constexpr const char* kMusicFamily = "Noto Music";

// True when the table knows the code.
bool has_tool_glyph(char code);
// Draws the glyph of `code` centred in `box` in `colour`; an unknown code draws the character.
void draw_tool_glyph(QPainter& painter, const QRectF& box, char code, const QColor& colour);

} // namespace virella::kit

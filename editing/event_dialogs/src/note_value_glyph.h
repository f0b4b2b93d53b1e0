// The pictures of the note-value buttons, drawn with QPainter: a whole note to a
// thirty-second note.
#pragma once
#include <QPixmap>

namespace virella {

// value 0 = whole note ... 5 = thirty-second note, drawn in `colour` on a clear ground.
QPixmap note_value_glyph(int value, const QColor& colour, qreal device_pixel_ratio = 1.0);
// "Whole Note" ... "Thirty-Second Note", for the buttons' tool tips and accessible names.
const char* note_value_name(int value);

} // namespace virella

// The five transport buttons' faces, drawn with QPainter in place of bitmaps: a raised or
// pressed key of a tape deck with its symbol, greyed when disabled.
#pragma once
#include <QPixmap>
#include <QSize>

namespace virella {

enum class TransportButtonId { record = 0, play = 1, rewind = 2, fast_forward = 3, stop = 4 };
inline constexpr int kTransportButtons = 5;

enum class ButtonFace { up, down, grey };

// Rewind and stop have no grey face: they are never disabled.
bool has_grey_face(TransportButtonId button);
QPixmap button_face(TransportButtonId button, ButtonFace face, QSize size);

} // namespace virella

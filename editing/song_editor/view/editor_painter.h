// Paints the song editor from its layout record: only what lies in the dirty rectangle.
#pragma once
#include "song_editor/editor_layout.h"

#include <QColor>
#include <QRect>
#include <QRegion>

class QPainter;

namespace virella::song_editor {

struct EditorColours {
    QColor text = Qt::black;
    QColor window = Qt::white;
    QColor band = QColor(192, 192, 192);
    QColor grey = QColor(128, 128, 128);
    QColor light = QColor(245, 245, 245);
};

QRect cell_rect(const EditorGeometry& g, int row, int column);
QRect track_rect(const EditorGeometry& g, int row);
QRect header_rect(const EditorGeometry& g, int bars);

// Paints the parts of the view that meet `dirty`; returns the number of cells drawn.
int paint_editor(QPainter& p, const EditorLayout& l, const EditorGeometry& g,
                 const EditorColours& c, const QRegion& dirty);

} // namespace virella::song_editor

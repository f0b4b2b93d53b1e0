#include "transport/transport_metrics.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <algorithm>

namespace virella {

namespace {

bool ega(int type) {
    return type == 1 || type == 3;
}

bool fits(QFont& font, int px, int width, int height, const QString& sample) {
    font.setPixelSize(px);
    const QFontMetrics fm(font);
    return fm.height() <= height && fm.horizontalAdvance(sample) <= width;
}

// The largest pixel size (at most `start`) at which `sample` fits width and height. Glyphs grow
// in proportion to the pixel size, so one measure at `start` names the size to try and a step
// or two settles it: each size measured loads the face anew.
void fit_font(QFont& font, int start, int width, int height, const QString& sample) {
    constexpr int smallest = 5;
    if (start <= smallest) {
        font.setPixelSize(smallest);
        return;
    }
    font.setPixelSize(start);
    const QFontMetrics fm(font);
    const int h = fm.height(), w = fm.horizontalAdvance(sample);
    if (h <= height && w <= width) return;
    int px = start;
    if (h > height) px = std::min(px, start * height / h);
    if (w > width && w > 0) px = std::min(px, start * width / w);
    px = std::clamp(px, smallest, start - 1);
    if (fits(font, px, width, height, sample)) {
        while (px + 1 < start && fits(font, px + 1, width, height, sample)) ++px;
    } else {
        while (px > smallest && !fits(font, px - 1, width, height, sample)) --px;
        px = std::max(smallest, px - 1);
    }
    font.setPixelSize(px);
}

QFont digit_face() {
    // A seven-segment face when one is installed, else a bold monospaced one.
    for (const char* family : {"DSEG7 Classic", "DSEG7 Modern"}) {
        if (QFontDatabase::hasFamily(family)) return QFont(family);
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    return font;
}

} // namespace

int transport_height(int display_type) {
    if (ega(display_type)) return 25;
    if (display_type == 2 || display_type == 4) return 36;
    return 44;
}

int TransportMetrics::height() const {
    return transport_height(display_type);
}

QSize TransportMetrics::button_size() const {
    if (ega(display_type)) return {30, 21};
    if (display_type == 5) return {48, 40};
    return {40, 32};
}

QColor TransportMetrics::background() const {
    if (display_type == 1 || few_colours) return Qt::white;
    return QColor(192, 192, 192);
}

int TransportMetrics::meter_upper_y() const {
    return display_type == 2 || display_type == 4 ? 4 : 3;
}

int TransportMetrics::meter_lower_y() const {
    if (ega(display_type)) return 13;
    return display_type == 5 ? 22 : 18;
}

TransportMetrics TransportMetrics::for_display(int display_type, int screen_width) {
    TransportMetrics m;
    m.display_type = std::clamp(display_type, 1, 5);
    m.column_unit = std::max(4, screen_width / 80);
    const int h = m.height();
    // Two lines of the system font fit the bar: one at 3, one at line unit + 2.
    m.line_unit = (h - 2) / 2;
    const int c = m.column_unit;

    m.system_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m.system_font.setStyleHint(QFont::TypeWriter);
    fit_font(m.system_font, m.line_unit, 11 * c, m.line_unit, QStringLiteral("Internal Sync"));

    // Each counter character has a cell of two columns.
    m.digit_font = digit_face();
    fit_font(m.digit_font, h, 2 * c - 2, h - 6, QStringLiteral("8"));

    m.meter_font = QFont(QStringLiteral("Liberation Serif"));
    m.meter_font.setStyleHint(QFont::Serif);
    m.meter_font.setBold(true);
    const int meter_px = ega(m.display_type) ? 9 : m.display_type == 5 ? 19 : 13;
    fit_font(m.meter_font, meter_px, 5 * c - 2, meter_px + 3, QStringLiteral("32"));
    return m;
}

} // namespace virella

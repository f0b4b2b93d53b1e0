// The sizes and fonts the bar lays itself out with, by display type (1..5): the bar's height,
// the button size, the text column and line units, and the three faces it draws with.
#pragma once
#include <QColor>
#include <QFont>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

namespace virella {

struct TransportMetrics {
    int display_type = 5;
    int column_unit = 10; // screen width / 80
    int line_unit = 16;   // system font height + external leading
    QFont digit_font;     // "DIGITAL": the position counter
    QFont meter_font;     // "RMN": the meter's two numbers
    QFont system_font;    // fixed system font: SMPTE time, sync mode, tempo
    bool few_colours = false;

    // Standard metrics of a display type at a screen width (column unit = width / 80), with
    // the fonts sized to fit the bar.
    static TransportMetrics for_display(int display_type, int screen_width);

    int height() const; // 25, 36 or 44 pixels
    QSize button_size() const;
    QColor background() const; // white on type 1 or few colours, else light grey
    // Top of the meter's upper and lower number.
    int meter_upper_y() const;
    int meter_lower_y() const;
};

// The font families the system lists now, by name alone (the toolkit appends " [foundry]" to a
// family that several foundries make). One list asked once costs less than asking the toolkit
// of each family, which makes fontconfig resolve the name each time.
class FontFamilies {
  public:
    static FontFamilies installed();
    static FontFamilies from_list(const QStringList& listed);
    bool contains(const QString& family) const; // case does not matter

  private:
    QSet<QString> folded_;
};

// The bar's height for a display type.
int transport_height(int display_type);

} // namespace virella

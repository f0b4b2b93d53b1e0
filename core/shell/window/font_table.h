// The fonts the views draw with: each font file of a display type's set, and the music font,
// mapped to a free font from a Debian package, looked up in the font directory.
#pragma once
#include <QString>
#include <QStringList>
#include <string_view>

namespace virella {

struct FontMapping {
    std::string_view name;   // the set's file name the views ask for
    std::string_view file;   // the file that stands in for it
    std::string_view family; // its family name once loaded
};

// The four files of a font set ("EGA", "VGA" or "600") and then the scalable music font.
QStringList font_set_files(std::string_view font_set);
const FontMapping* find_font(std::string_view name);
// $VIRELLA_FONT_DIR, else the system's font directory.
QString font_directory();
// The file a mapped name loads from.
QString font_path(const FontMapping& font);

// Faces the views name, mapped to installed families.
inline constexpr std::string_view kDigitFamily = "DSEG7 Classic";
inline constexpr std::string_view kTextFamily = "Liberation Sans";   // "Helv", "Arial"
inline constexpr std::string_view kSerifFamily = "Liberation Serif"; // "Times New Roman"
inline constexpr std::string_view kMusicFamily = "Noto Music";       // "MUSIC", "Notes"

} // namespace virella

/*
 * Resolves the font names the views ask for to files on disk. font_set_files picks the names for a
 * display type, find_font maps a name to its file and family, and font_path places that file under
 * the font directory.
 */
#include "font_table.h"

#include <QDir>

namespace virella {

namespace {
constexpr const char* kDigit = "dseg/DSEG7Classic-Regular.ttf";
constexpr const char* kSerif = "liberation2/LiberationSerif-Regular.ttf";
constexpr const char* kSans = "liberation2/LiberationSans-Regular.ttf";
constexpr const char* kMusic = "noto/NotoMusic-Regular.ttf";

// Several names may share one file, since a scalable font serves every size: the three roman
// entries all load kSerif.
constexpr FontMapping kFonts[] = {
    {"egadigit.fon", kDigit, kDigitFamily}, {"vgadigit.fon", kDigit, kDigitFamily},
    {"digit600.fon", kDigit, kDigitFamily}, {"roman9.fon", kSerif, kSerifFamily},
    {"roman13.fon", kSerif, kSerifFamily},  {"roman19.fon", kSerif, kSerifFamily},
    {"music.fon", kMusic, kMusicFamily},    {"notes18.fon", kMusic, kMusicFamily},
    {"notes20.fon", kMusic, kMusicFamily},  {"notes28.fon", kMusic, kMusicFamily},
    {"virmusic.ttf", kMusic, kMusicFamily}, {"Helv", kSans, kTextFamily},
    {"Arial", kSans, kTextFamily},          {"Times New Roman", kSerif, kSerifFamily},
};
} // namespace

QStringList font_set_files(std::string_view set) {
    QStringList files;
    if (set == "EGA")
        files = {"egadigit.fon", "roman9.fon", "music.fon", "notes18.fon"};
    else if (set == "VGA")
        files = {"vgadigit.fon", "roman13.fon", "music.fon", "notes20.fon"};
    else
        files = {"digit600.fon", "roman19.fon", "music.fon", "notes28.fon"};
    // Added to each set, giving six names. "Helv" is a face name, which find_font resolves like
    // the file names.
    files << "virmusic.ttf"
          << "Helv";
    return files;
}

// The match is exact and case-sensitive, so "helv" gives null. The result points into a static
// table and needs no freeing.
const FontMapping* find_font(std::string_view name) {
    for (const FontMapping& f : kFonts)
        if (f.name == name) return &f;
    return nullptr;
}

QString font_directory() {
    const QByteArray dir = qgetenv("VIRELLA_FONT_DIR");
    // A variable set to nothing counts as unset.
    return dir.isEmpty() ? QStringLiteral("/usr/share/fonts/truetype")
                         : QString::fromLocal8Bit(dir);
}

QString font_path(const FontMapping& font) {
    // Only joins the path, without checking that the file exists. The length is passed because a
    // string_view need not end in a null.
    return QDir(font_directory())
        .filePath(QString::fromUtf8(font.file.data(), qsizetype(font.file.size())));
}

} // namespace virella

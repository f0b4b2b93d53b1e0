#include "transport/transport_metrics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <optional>

#ifdef VIRELLA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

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

constexpr int kSmallest = 5;

// The fitted sizes of earlier starts. Each size measured loads a face anew, which costs more
// than the rest of the window before its first frame: a start with the same fonts installed
// takes the sizes found before. An entry names what it was measured with (the toolkit's
// version, the installed families and the font caches' times), so a change of fonts measures
// again; a line that does not read as a size is ignored.
class FitCache {
  public:
    explicit FitCache(const QStringList& families) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (dir.isEmpty()) return;
        path_ = QDir(dir).filePath(QStringLiteral("virella/transport-fonts"));
        fingerprint_ = fingerprint(dir, families);
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) return;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            bool ok = false;
            const int px = tab > 0 ? line.left(tab).toInt(&ok) : 0;
            if (ok) sizes_.insert(line.mid(tab + 1), px);
        }
    }
    ~FitCache() {
        if (!changed_ || path_.isEmpty()) return;
        QDir().mkpath(QFileInfo(path_).path());
        QSaveFile file(path_);
        if (!file.open(QIODevice::WriteOnly)) return;
        // This installation's entries, then as many of other ones (a test's fonts) as the
        // file keeps.
        int lines = 0;
        for (const bool ours : {true, false})
            for (auto it = sizes_.cbegin(); it != sizes_.cend(); ++it)
                if (it.key().startsWith(fingerprint_) == ours && (ours || lines < kMaxLines)) {
                    file.write(QStringLiteral("%1\t%2\n").arg(it.value()).arg(it.key()).toUtf8());
                    ++lines;
                }
        file.commit();
    }
    FitCache(const FitCache&) = delete;
    FitCache& operator=(const FitCache&) = delete;

    QString key(const QFont& font, int start, int width, int height, const QString& sample) const {
        const QChar bar = QLatin1Char('|');
        return fingerprint_ + bar + font.toString() + bar + QString::number(start) + bar +
               QString::number(width) + bar + QString::number(height) + bar + sample;
    }
    std::optional<int> find(const QString& key, int start) const {
        if (path_.isEmpty()) return std::nullopt;
        const auto it = sizes_.constFind(key);
        if (it == sizes_.cend() || *it < kSmallest || *it > start) return std::nullopt;
        return *it;
    }
    void put(const QString& key, int px) {
        if (path_.isEmpty() || sizes_.value(key, -1) == px) return;
        sizes_.insert(key, px);
        changed_ = true;
    }

  private:
    static constexpr int kMaxLines = 96;
    static QString fingerprint(const QString& cache_dir, const QStringList& families) {
        auto time = [](const QString& path) {
            return QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch());
        };
        const QChar sep = QLatin1Char(';');
        return QString::fromLatin1(qVersion()) + sep +
               QString::number(qHash(families.join(QLatin1Char(',')))) + sep +
               QString::number(families.size()) + sep +
               time(QStringLiteral("/var/cache/fontconfig")) + sep +
               time(QDir(cache_dir).filePath(QStringLiteral("fontconfig")));
    }
    QString path_, fingerprint_;
    QHash<QString, int> sizes_;
    bool changed_ = false;
};

// The largest pixel size (at most `start`) at which `sample` fits width and height. Glyphs grow
// in proportion to the pixel size, so one measure at `start` names the size to try and a step
// or two settles it: each size measured loads the face anew.
void measure_fit(QFont& font, int start, int width, int height, const QString& sample) {
    constexpr int smallest = kSmallest;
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

void fit_font(FitCache& cache, QFont& font, int start, int width, int height,
              const QString& sample) {
    const QString key = cache.key(font, start, width, height, sample);
    if (const std::optional<int> px = cache.find(key, start)) {
        font.setPixelSize(*px);
        return;
    }
    measure_fit(font, start, width, height, sample);
    cache.put(key, font.pixelSize());
}

QFont digit_face(const FontFamilies& installed) {
    // A seven-segment face when one is installed, else a bold monospaced one.
    for (const char* family : {"DSEG7 Classic", "DSEG7 Modern"}) {
        if (installed.contains(QLatin1String(family))) return QFont(QLatin1String(family));
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    return font;
}

// The first installed family that fontconfig takes for `family`, or nothing: the family itself
// when it is installed, else the first installed one of those it stands for ("monospace"). The
// toolkit lists the generic names as families without faces, and given one it sorts every
// installed face for a fallback, which costs more than the rest of the bar's set-up.
QString installed_alias_target(const QString& family, const FontFamilies& installed) {
#ifdef VIRELLA_HAVE_FONTCONFIG
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return {};
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    QString found;
    if (FcConfigSubstitute(nullptr, pattern, FcMatchPattern)) {
        FcChar8* value = nullptr;
        for (int i = 0;
             found.isEmpty() && FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch;
             ++i) {
            const QString candidate = QString::fromUtf8(reinterpret_cast<const char*>(value));
            if (installed.contains(candidate)) found = candidate;
        }
    }
    FcPatternDestroy(pattern);
    return found;
#else
    Q_UNUSED(family);
    Q_UNUSED(installed);
    return {};
#endif
}

// The system's fixed face, its family made an installed one where the system names an alias.
QFont fixed_face(const FontFamilies& installed) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QString family = installed_alias_target(font.family(), installed);
    if (!family.isEmpty()) font.setFamily(family);
    return font;
}

} // namespace

FontFamilies FontFamilies::installed() {
    return from_list(QFontDatabase::families());
}

FontFamilies FontFamilies::from_list(const QStringList& listed) {
    FontFamilies out;
    for (const QString& family : listed) {
        const qsizetype foundry = family.indexOf(QLatin1String(" ["));
        out.folded_.insert((foundry > 0 ? family.left(foundry) : family).toCaseFolded());
    }
    return out;
}

bool FontFamilies::contains(const QString& family) const {
    return folded_.contains(family.toCaseFolded());
}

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

    const QStringList families = QFontDatabase::families();
    const FontFamilies installed = FontFamilies::from_list(families);
    FitCache cache(families);
    m.system_font = fixed_face(installed);
    m.system_font.setStyleHint(QFont::TypeWriter);
    fit_font(cache, m.system_font, m.line_unit, 11 * c, m.line_unit,
             QStringLiteral("Internal Sync"));

    // Each counter character has a cell of two columns.
    m.digit_font = digit_face(installed);
    fit_font(cache, m.digit_font, h, 2 * c - 2, h - 6, QStringLiteral("8"));

    m.meter_font = QFont(QStringLiteral("Liberation Serif"));
    m.meter_font.setStyleHint(QFont::Serif);
    m.meter_font.setBold(true);
    const int meter_px = ega(m.display_type) ? 9 : m.display_type == 5 ? 19 : 13;
    fit_font(cache, m.meter_font, meter_px, 5 * c - 2, meter_px + 3, QStringLiteral("32"));
    return m;
}

} // namespace virella

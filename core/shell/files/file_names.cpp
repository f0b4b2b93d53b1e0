/*
 * Applies the name rules behind the file lists and the typed name. matching_files() filters a
 * directory through matches_pattern(), while the extension functions cut the suffix out of a
 * filter and choose its case or look for a file that carries it. The functions share no state.
 */
#include "file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace virella {

bool has_wildcards(const QString& name) {
    return name.contains('*') || name.contains('?');
}

bool matches_pattern(const QString& file_name, const QString& pattern) {
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
                                    pattern, QRegularExpression::UnanchoredWildcardConversion),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(file_name);
    // The expression is unanchored, so the match must be shown to cover the whole name: "*.MID"
    // finds 9 of the 13 characters of "TAKE1.MID.BAK", which is refused.
    return m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == file_name.size();
}

QString filter_extension(const QString& filter) {
    return filter.startsWith('*') ? filter.mid(1) : QString();
}

QString extension_for(const QString& name, const QString& filter) {
    const QString ext = filter_extension(filter);
    const QString base = QFileInfo(name).fileName();
    // The second test asks for at least one letter, so "123" takes ".SNG" unchanged.
    const bool lower = base.toLower() == base && base.toUpper() != base;
    return lower ? ext.toLower() : ext;
}

bool has_extension(const QString& name) {
    return QFileInfo(name).fileName().contains('.');
}

QStringList matching_files(const QString& dir, const QString& pattern) {
    QStringList out;
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& f : entries)
        if (matches_pattern(f.fileName(), pattern)) out << f.fileName();
    return out;
}

QString find_with_extension(const QString& dir, const QString& name, const QString& extension) {
    const QString wanted = name + extension;
    if (QFileInfo(QDir(dir).filePath(wanted)).isFile()) return wanted;
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& f : entries) {
        const QString n = f.fileName();
        // Equal length leaves no room between name and extension: for "take" and ".SNG",
        // "take.sng" fits but "take1.sng" does not.
        if (n.size() == wanted.size() && n.startsWith(name) &&
            n.endsWith(extension, Qt::CaseInsensitive))
            return n;
    }
    return {};
}

} // namespace virella

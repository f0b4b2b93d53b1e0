// The file dialogs' name rules on Linux paths. Names are case-sensitive here, so a filter's
// extension and a typed pattern match without regard to case, while the name itself is kept as
// the user typed it.
#pragma once
#include <QString>
#include <QStringList>

namespace virella {

// Names typed into a file dialog are limited to this many characters.
inline constexpr int kMaxFileNameChars = 80;

bool has_wildcards(const QString& name);
// True when the file name matches the pattern ("*.SNG", "TAKE?.MID"), letter case ignored.
bool matches_pattern(const QString& file_name, const QString& pattern);
// The filter's extension: the filter without its leading "*" (".SNG" for "*.SNG").
QString filter_extension(const QString& filter);
// The extension to append to a typed name: the filter's, in lower case when the name is
// written in lower case, so that "take2" becomes "take2.sng" and "TAKE2" "TAKE2.SNG".
QString extension_for(const QString& name, const QString& filter);
// True when the last path component has a ".".
bool has_extension(const QString& name);
// The regular files of a directory matching the pattern, sorted by name.
QStringList matching_files(const QString& dir, const QString& pattern);
// A file of the directory whose name equals `name` with the extension in any letter case;
// empty when there is none. An exact match is preferred.
QString find_with_extension(const QString& dir, const QString& name, const QString& extension);

} // namespace virella

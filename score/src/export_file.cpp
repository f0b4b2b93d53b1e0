// Writing the score files: the format by the name's ending, written beside the target and
// renamed, so that a failed write leaves an old file whole.
#include "score/export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace virella::score {

namespace {

// Only letters A to Z of the name are folded, so ending must be given in lower case: "Song.LY"
// matches ".ly", while an ending of ".LY" would match nothing. A name shorter than the ending
// returns before the subtraction could wrap.
bool ends_with(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    const std::string_view tail = name.substr(name.size() - ending.size());
    for (size_t i = 0; i < ending.size(); ++i) {
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? char(tail[i] - 'A' + 'a') : tail[i];
        if (c != ending[i]) return false;
    }
    return true;
}

} // namespace

bool is_lilypond_file_name(std::string_view name) {
    return ends_with(name, ".ly");
}

bool is_musicxml_file_name(std::string_view name) {
    // Both tests are needed: the last four characters of a .musicxml name are "cxml", not ".xml".
    return ends_with(name, ".musicxml") || ends_with(name, ".xml");
}

bool export_score_file(const Song& song, const std::string& path, const ExportOptions& options,
                       std::string& error) {
    const bool ly = is_lilypond_file_name(path);
    if (!ly && !is_musicxml_file_name(path)) {
        error = path + ": not a LilyPond (.ly) or MusicXML (.musicxml, .xml) file name";
        return false;
    }
    const std::vector<TrackScore> score = build_song_score(song, options.line);
    // An error in one track ends the export before anything is written, with the text of the first
    // failing track.
    for (const TrackScore& t : score) {
        if (t.error == LineError::none) continue;
        error = line_error_text(t.error);
        return false;
    }
    const std::string text =
        ly ? lilypond_text(score, song, options) : musicxml_text(score, song, options);
    const std::string temp = path + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << text;
        // The flush sends buffered text out here, so that a failed write shows in f before the
        // rename replaces the old file.
        f.flush();
        if (!f) {
            error = temp + ": " + std::strerror(errno);
            std::remove(temp.c_str());
            return false;
        }
    }
    // The stream was closed at the end of the block above, so the whole text is in temp before it
    // takes the target's name.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace virella::score

// The score written as LilyPond input and as MusicXML 3.1 (partwise): each track a part of a
// treble and a bass staff, measures as the model's lines, notes, ties and rests as placed.
#pragma once
#include "score/score.h"

#include <model/song.h>

#include <ostream>
#include <string>
#include <string_view>

namespace virella::score {

struct ExportOptions {
    LineOptions line;
    bool relative_pitches = false; // LilyPond: \relative instead of absolute octaves
    bool beams = true;             // MusicXML: <beam> elements from the model's beams
    std::string title;             // empty: none
};

std::string lilypond_text(const std::vector<TrackScore>& score, const Song& song,
                          const ExportOptions& options);
std::string musicxml_text(const std::vector<TrackScore>& score, const Song& song,
                          const ExportOptions& options);

// The file name ends in .ly, or in .musicxml or .xml (letter case ignored).
bool is_lilypond_file_name(std::string_view name);
bool is_musicxml_file_name(std::string_view name);

// Writes the song's score to the file its name's ending chooses; false with a message on error.
bool export_score_file(const Song& song, const std::string& path, const ExportOptions& options,
                       std::string& error);

} // namespace virella::score

// A whole track (or song) as a run of lines, one per measure, ready to be written out in the
// notation formats; the same model the staff window draws.
#pragma once
#include "score/score_model.h"

#include <model/song.h>

#include <string>
#include <vector>

namespace virella::score {

struct TrackScore {
    int track = 0; // 0-based
    std::string name;
    std::vector<Line> measures; // one line per measure, from bar 1 to the track's last note
    LineError error = LineError::none;
};

// One line per measure through the bar of the track's last note-off; the resolution is taken
// per measure (automatic) unless the options set one.
TrackScore build_track_score(const TrackSource& src, const LineOptions& options);

// Every track of the song that holds notes, in track order.
std::vector<TrackScore> build_song_score(const Song& song, const LineOptions& options);

} // namespace virella::score

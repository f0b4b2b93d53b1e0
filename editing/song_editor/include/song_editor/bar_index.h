// For each track, the bars in which it starts a note, as the song editor's cells show them: a
// note-on (velocity above 0) from the start of a bar up to the start of the next. A muted track
// has none; a Link track has those of the tracks in its link list, each pattern placed after
// the end of the one before it, as playback plays them. Built once per change of the song, so
// that drawing a cell is a lookup whatever the track's length.
#pragma once
#include "model/song.h"

#include <array>
#include <cstdint>
#include <vector>

namespace virella::song_editor {

class BarIndex {
  public:
    void rebuild(const Song& song);
    void rebuild_track(const Song& song, int track);
    // Bar 1-based.
    bool starts_note(int track, uint32_t bar) const;
    const std::vector<uint32_t>& bars(int track) const { return bars_[size_t(track)]; }

  private:
    std::array<std::vector<uint32_t>, kTracks> bars_;
};

// The bars, ascending and each once, of the note-ons of one pattern's events shifted by
// `offset` ticks, appended to `out` (which stays sorted when offsets rise).
void add_note_bars(const Song& song, const std::vector<Event>& events, uint64_t offset,
                   std::vector<uint32_t>& out);

} // namespace virella::song_editor

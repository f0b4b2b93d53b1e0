#include "song_editor/bar_index.h"

#include <algorithm>

namespace virella::song_editor {

namespace {
constexpr uint64_t kLargestTime = 0xFFFFFFFEu;
constexpr uint8_t kMute = 2, kLink = 2;
} // namespace

// Events are in time order: the bar is found again only when a note lies past the bar of the
// one before, so a track costs one pass plus one conversion per bar that holds notes.
void add_note_bars(const Song& song, const std::vector<Event>& events, uint64_t offset,
                   std::vector<uint32_t>& out) {
    const uint16_t res = song.songinfo.resolution;
    uint64_t bar_from = 1, bar_to = 0; // the bar last found: [bar_from, bar_to)
    uint32_t bar = 0;
    for (const Event& e : events) {
        if (!is_note_on(e)) continue;
        const uint64_t t = offset + e.time;
        if (t > kLargestTime) break;
        if (t < bar_from || t >= bar_to) {
            bar = ticks_to_bbt(song.metermap, res, uint32_t(t)).bar;
            bar_from = bar_start(song.metermap, res, bar);
            bar_to = bar_start(song.metermap, res, bar + 1);
        }
        if (out.empty() || out.back() < bar)
            out.push_back(bar);
        else if (out.back() > bar && !std::binary_search(out.begin(), out.end(), bar))
            out.insert(std::lower_bound(out.begin(), out.end(), bar), bar);
    }
}

void BarIndex::rebuild(const Song& song) {
    for (int t = 0; t < kTracks; ++t) rebuild_track(song, t);
}

void BarIndex::rebuild_track(const Song& song, int track) {
    std::vector<uint32_t>& out = bars_[size_t(track)];
    out.clear();
    const TrkInfo& info = song.trkinfo[size_t(track)];
    if (info.play_status == kMute) return;
    if (info.mode != kLink) {
        add_note_bars(song, song.patinfo[size_t(track)].events, 0, out);
        return;
    }
    uint64_t base = 0;
    for (uint16_t entry : info.links) {
        if (entry == 0 || entry > kTracks || base > kLargestTime) break;
        const Track& pattern = song.patinfo[size_t(entry - 1)];
        add_note_bars(song, pattern.events, base, out);
        base += pattern.end_time();
    }
}

bool BarIndex::starts_note(int track, uint32_t bar) const {
    const std::vector<uint32_t>& b = bars_[size_t(track)];
    return std::binary_search(b.begin(), b.end(), bar);
}

} // namespace virella::song_editor

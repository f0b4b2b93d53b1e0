#include "op_walk.h"

namespace virella::editing {

int64_t slide_amount(const Song& song, const RegionList& regions, const SlideParams& p) {
    const uint16_t res = song.songinfo.resolution;
    const Bbt at = ticks_to_bbt(song.metermap, res, regions.earliest_start());
    const MeterEntry& m = meter_at_bar(song.metermap, at.bar);
    const int64_t beat = int64_t(4) * res / (m.unit ? m.unit : 4);
    const int64_t amount = int64_t(p.bars) * beat * m.beats + int64_t(p.beats) * beat + p.ticks;
    return p.reverse ? -amount : amount;
}

namespace {

// The fields as the dialog bounds them: the beat field counts beats to move by, from 0 up to
// the song's beats per bar, so 0 is a valid amount there.
bool slide_fields_valid(const Song& song, const SlideParams& p) {
    const SongInfo& s = song.songinfo;
    const uint32_t beat = s.meter_unit ? 4u * s.resolution / s.meter_unit : s.resolution;
    return p.bars <= 999 && p.beats <= s.meter_beats && p.ticks < beat;
}

// The check before anything moves: backwards, no first event in scope may lie earlier than the
// amount; forwards, no event may pass the latest time.
Msg slide_refusal(Song& song, const EditScope& scope, const std::vector<int>& tracks,
                  int64_t amount) {
    for (int t : tracks) {
        const std::vector<Event>& ev = song.patinfo[size_t(t)].events;
        const size_t first = next_in_scope(song, t, 0, scope);
        if (first + 1 >= ev.size()) continue;
        if (amount < 0 && int64_t(ev[first].time) < -amount) return Msg::cant_shift_ahead;
        if (amount > 0 && int64_t(ev[ev.size() - 2].time) + amount > detail::kLatestTime)
            return Msg::out_of_range;
    }
    return Msg::none;
}

} // namespace

Msg slide(Song& song, const EditScope& scope, const SlideParams& p) {
    if (!slide_fields_valid(song, p)) return Msg::out_of_range;
    const int64_t amount = slide_amount(song, scope.regions, p);
    const std::vector<int> tracks = selected_tracks(song);
    if (const Msg refused = slide_refusal(song, scope, tracks, amount); refused != Msg::none)
        return refused;
    auto move = [amount](Event& e) { e.time = uint32_t(int64_t(e.time) + amount); };
    for (int t : tracks)
        detail::for_each_in_scope(song, t, scope, [&](std::vector<Event>& ev, size_t i) {
            if (is_note_off(ev[i]) || is_marked(ev[i])) return;
            const size_t off = editing::matching_note_off(ev, i);
            move(ev[i]);
            if (off == npos) return;
            move(ev[off]);
            mark(ev[off]);
        });
    detail::finish_tracks(song, tracks, true);
    return Msg::none;
}

} // namespace virella::editing

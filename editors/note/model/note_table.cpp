/*
 * Turns one page of a song into plain records that can be drawn and hit-tested: a grid of measures
 * and a table of note bars in grid coordinates. build_page_view() runs the chain in order, as the
 * axis needs the page and the entries need the axis. The records are snapshots that name events by
 * index, so an edit of the track calls for a new build.
 */
#include "note_table.h"

#include "editing/track_ops.h"
#include "model/metermap.h"

#include <algorithm>
#include <unordered_set>

namespace virella::note {

std::vector<MeasureGrid> page_measures(const Song& song, const kit::Page& page) {
    std::vector<MeasureGrid> out;
    const uint16_t ppq = song.songinfo.resolution;
    for (int i = 0; i < page.measures && i < 9; ++i) {
        const uint32_t bar = page.first_measure + uint32_t(i);
        const MeterEntry& m = meter_at_bar(song.metermap, bar);
        MeasureGrid g;
        g.start = bar_start(song.metermap, ppq, bar);
        g.length = bar_start(song.metermap, ppq, bar + 1) - g.start;
        g.beats = m.beats;
        // A meter with 0 beats counts the whole measure as one beat, which also avoids dividing by
        // 0.
        g.beat = m.beats ? g.length / m.beats : g.length;
        out.push_back(g);
    }
    return out;
}

namespace {

// With off == npos the note gets no duration and points at the last event. A note from before the
// page is drawn from the grid's left edge to its note-off.
NoteEntry make_entry(const std::vector<Event>& ev, size_t on, size_t off, bool inside,
                     const kit::ScaledAxis& axis, const Layout& layout) {
    NoteEntry e;
    e.on = ev[on];
    e.index = uint32_t(on);
    e.off = uint32_t(off == npos ? ev.size() - 1 : off);
    e.inside = inside ? 1 : 0;
    const uint32_t end = off == npos ? ev[on].time : ev[off].time;
    const uint32_t duration = end - ev[on].time;
    int left, right;
    if (inside) {
        left = axis.x_of(ev[on].time);
        right = left + axis.width_of(duration);
    } else {
        left = 0;
        right = axis.x_of(std::max(end, axis.start));
    }
    const BarSpan rows = bar_rows(layout, ev[on].data1);
    // The fields hold 16 bits: unclipped, a right edge of 40000 would wrap to -25536, left of the
    // bar's own start.
    auto clip = [](int v) { return int16_t(std::clamp(v, -32768, 32767)); };
    e.left = clip(left);
    e.right = clip(right);
    e.top = clip(rows.top);
    e.bottom = clip(rows.bottom);
    return e;
}

constexpr int kMaxNesting = 64;

bool same_key(const Event& a, const Event& b) {
    return a.data1 == b.data1 && (a.status & 0x0F) == (b.status & 0x0F);
}

} // namespace

// The first pass takes the note-ons inside the page; the second traces note-offs that none of them
// claimed back to an earlier note-on. A note spanning the whole page has neither event in it and
// gets no entry. The track must hold at least one event, because the search ends at ev.end() - 1.
std::vector<NoteEntry> build_note_table(const Track& track, const kit::ScaledAxis& axis,
                                        const Layout& layout) {
    std::vector<NoteEntry> out;
    const std::vector<Event>& ev = track.events;
    const int lowest = 12 * layout.lowest_octave;
    // The first event at or after the page start, found by halving (the track is in time
    // order), so that a page late in a long track costs no more than an early one.
    const size_t first =
        size_t(std::partition_point(ev.begin(), ev.end() - 1,
                                    [&](const Event& e) { return e.time < axis.start; }) -
               ev.begin());
    std::unordered_set<size_t> used_offs;
    size_t i = first;
    for (; i < ev.size() && ev[i].status != DATA_END && ev[i].time <= axis.end; ++i) {
        if (!is_note_on(ev[i]) || ev[i].data1 < lowest) continue;
        if (out.size() >= kMaxEntries) continue;
        const size_t off = editing::matching_note_off(ev, i);
        if (off != npos) used_offs.insert(off);
        out.push_back(make_entry(ev, i, off, true, axis, layout));
    }
    const size_t page_end = i;
    for (size_t k = first; k < page_end && out.size() < kMaxEntries; ++k) {
        if (!is_note_off(ev[k]) || ev[k].data1 < lowest || used_offs.count(k)) continue;
        // The earlier note-on of the channel and key whose note-off this is, searched backwards
        // from the page start; notes of one key rarely nest deeper than a few.
        int candidates = 0;
        // Asking each candidate for its own note-off keeps both passes on one pairing rule. The
        // limit counts note-ons of this key, not the events walked over.
        for (size_t j = first; j-- > 0 && candidates < kMaxNesting;) {
            if (!is_note_on(ev[j]) || !same_key(ev[j], ev[k])) continue;
            ++candidates;
            if (editing::matching_note_off(ev, j) != k) continue;
            out.push_back(make_entry(ev, j, k, false, axis, layout));
            break;
        }
    }
    return out;
}

PageView build_page_view(const Song& song, int track, uint32_t first_measure, int measures,
                         const Layout& layout) {
    PageView v;
    v.page = kit::page_from_measure(song, first_measure, measures);
    v.axis = kit::ScaledAxis::make(v.page, layout.grid_width());
    v.measures = page_measures(song, v.page);
    const Track& t = song.patinfo[size_t(std::clamp(track, 0, kTracks - 1))];
    v.entries = build_note_table(t, v.axis, layout);
    v.highlighted = entry_of(v.entries, t.current);
    return v;
}

int entry_at(const std::vector<NoteEntry>& entries, int x, int y) {
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i].contains(x, y)) return int(i);
    return -1;
}

int entry_of(const std::vector<NoteEntry>& entries, uint32_t index) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].index == index) return int(i);
    return -1;
}

bool entry_drawn(const NoteEntry& e, const Layout& layout) {
    return e.left <= layout.grid_width() && e.top >= 0 && e.top <= layout.grid_height();
}

std::vector<int> subdivision_parts(const std::vector<MeasureGrid>& measures, int zoom) {
    std::vector<int> out;
    // Carried from measure to measure: a beat of 96 ticks or more keeps the value the measure
    // before it left.
    int e = zoom == 1 ? 3 : zoom == 3 ? 2 : 0;
    for (const MeasureGrid& m : measures) {
        if (m.beat == 15)
            e = 0;
        else if (m.beat == 30)
            e = 1;
        else if (m.beat < 96)
            e = 2;
        // At zoom 1, 4 beats of 120 ticks give e = 3, f = 1 and 8 parts; 9 such beats give f = 2,
        // 3 / 2 = 1 and 2 parts.
        const int f = (m.beats > 8 && zoom < 9) ? 2 : 1;
        out.push_back(1 << (e / f));
    }
    return out;
}

} // namespace virella::note

// Seconds and stems, slot by slot.
#include "score/score_model.h"

#include <algorithm>

namespace virella::score {

namespace {

// Half-open range of indices into Staff::notes, valid only while no note is inserted or removed.
struct SlotRange {
    size_t begin, end;
};

// Relies on the notes standing in slot order, as insert_note keeps them; otherwise one slot would
// be handed over in several pieces. f may change a note's flags but must not resize the list.
template <class F> void for_each_slot(Staff& s, F f) {
    size_t i = 0;
    while (i < s.notes.size()) {
        size_t j = i + 1;
        while (j < s.notes.size() && s.notes[j].slot == s.notes[i].slot) ++j;
        f(SlotRange{i, j});
        i = j;
    }
}

// The notes of one value in a slot, lowest first.
struct Group {
    uint8_t type = 0;
    // Indices into Staff::notes, in ascending pitch because the slot itself is.
    std::vector<size_t> notes;
};

void make_stem(Staff& s, const Group& g, bool down, int8_t heads, int8_t pixels) {
    if (g.type == whole || g.notes.empty()) return;
    int16_t low = s.notes[g.notes.front()].position, high = low;
    bool seconds = false;
    for (size_t i : g.notes) {
        low = std::min(low, s.notes[i].position);
        high = std::max(high, s.notes[i].position);
    }
    const Note& first = s.notes[g.notes.front()];
    // Looks at the whole slot and not just this group, since a second may lie between notes of
    // different values.
    for (const Note& n : s.notes)
        if (n.slot == first.slot && n.second) seconds = true;
    Stem st;
    st.slot = first.slot;
    st.heads = heads;
    st.pixels = pixels;
    st.down = down;
    // From the head farthest from the free end to 7 steps past the outermost head.
    st.top = down ? high : int16_t(high + 7);
    // Heads at positions -2 and 2 give a down stem from 2 to -9 and an up stem from 9 to -2.
    st.bottom = down ? int16_t(low - 7) : low;
    st.type = g.type;
    st.dotted = first.value.dotted;
    st.slot_has_seconds = seconds;
    // Within a slot, stems stand in ascending value type.
    auto at = std::find_if(s.stems.begin(), s.stems.end(), [&](const Stem& o) {
        return o.slot > st.slot || (o.slot == st.slot && st.type < o.type);
    });
    s.stems.insert(at, st);
}

// Groups stand in the order their values first appear from the bottom, so groups[0] holds the
// slot's lowest note. The number of groups alone picks the layout of stems.
void stems_of_slot(Staff& s, SlotRange r) {
    std::vector<Group> groups;
    for (size_t i = r.begin; i < r.end; ++i) {
        const uint8_t t = s.notes[i].value.type;
        auto g =
            std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.type == t; });
        if (g == groups.end()) {
            groups.push_back(Group{t, {}});
            // push_back may move the storage, so the iterator is taken anew.
            g = groups.end() - 1;
        }
        g->notes.push_back(i);
    }
    constexpr int8_t left = 0, left_px = 0, right = 1, right_px = -1, shifted = -1;
    if (groups.size() == 1) {
        bool down = true, seconds = false;
        for (size_t i = r.begin; i < r.end; ++i) {
            down = down && s.notes[i].stem_down;
            seconds = seconds || s.notes[i].second;
        }
        // A single value gets a down stem only if all its notes ask for one; one note that wants
        // it up turns the whole chord.
        if (down)
            make_stem(s, groups[0], true, seconds ? int8_t(1) : left, left_px);
        else
            make_stem(s, groups[0], false, right, right_px);
    } else if (groups.size() == 2) {
        uint8_t top_of_first = 0, bottom_of_second = 127;
        for (size_t i : groups[0].notes) top_of_first = std::max(top_of_first, s.notes[i].pitch);
        for (size_t i : groups[1].notes)
            bottom_of_second = std::min(bottom_of_second, s.notes[i].pitch);
        // Values 60 and 67 against a 64 overlap, as 67 >= 64, so the first group's heads move
        // aside together with its stem. Equal pitches count as overlapping too.
        const bool interleaved = top_of_first >= bottom_of_second;
        if (interleaved)
            for (size_t i : groups[0].notes) s.notes[i].shifted = true;
        make_stem(s, groups[0], true, interleaved ? shifted : left, left_px);
        make_stem(s, groups[1], false, right, right_px);
    } else if (groups.size() == 3) {
        // With three values the middle group is shifted without a test for overlap.
        for (size_t i : groups[1].notes) s.notes[i].shifted = true;
        make_stem(s, groups[0], true, right, right_px);
        make_stem(s, groups[1], true, shifted, left_px);
        make_stem(s, groups[2], false, right, right_px);
    }
    // Four values or more: no stems.
}

} // namespace

// Must run before add_stems, which reads the second flags. Of neighbours one step apart only every
// other one moves: diatonic 36, 37, 38 moves 37 and leaves 38, which already has a free side next
// to the moved head.
void add_seconds(Staff& s) {
    if (!s.enabled) return;
    for_each_slot(s, [&](SlotRange r) {
        bool previous_moved = false;
        for (size_t i = r.begin + 1; i < r.end; ++i) {
            const int step = s.notes[i].spelling.diatonic - s.notes[i - 1].spelling.diatonic;
            const bool moved = step == 1 && !previous_moved;
            s.notes[i].second = moved;
            previous_moved = moved;
        }
    });
}

void add_stems(Staff& s) {
    if (!s.enabled) return;
    for_each_slot(s, [&](SlotRange r) { stems_of_slot(s, r); });
}

} // namespace virella::score

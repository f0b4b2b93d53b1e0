/*
 * Turns the measures of one staff into voices of notes and rests for both notation writers.
 * staff_music groups the notes of each measure into chords, then gives voices to the chords of the
 * whole staff at once, so that ties and long notes carry over bar lines. Only then does it go back
 * through the measures, setting beam marks, which need the voices, and filling the gaps of each
 * voice with rests.
 */
#include "music.h"

#include <algorithm>
#include <map>

namespace virella::score {

namespace {

// Semitones of the unaltered letters C to B above C; pitch_of subtracts them to find the
// alteration.
constexpr int kNatural[7] = {0, 2, 4, 5, 7, 9, 11};

// A chord of one value in one slot of one measure, before it has a voice.
struct Chord {
    size_t measure = 0;
    uint32_t tick = 0; // absolute
    Item item;
    int lowest = 127, highest = 0;
    bool tie_in = false;
    std::vector<uint8_t> tie_in_pitches;
    uint16_t slot = 0;
    int stem_index = -1;
    size_t voice = 0;
};

int floor_div(int a, int b) {
    // Plain division truncates toward zero, giving -1 / 7 = 0; this gives -1, so that the
    // remainder taken by pitch_of stays in 0..6. b must be positive.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

std::vector<Chord> chords_of(const Line& line, const Staff& s, size_t m, uint16_t ppq) {
    std::vector<Chord> out;
    for (const Note& n : s.notes) {
        // Notes share a chord only if slot, value and dot agree; a half and a quarter in one slot
        // become two chords and so can go to different voices.
        auto c = std::find_if(out.begin(), out.end(), [&](const Chord& x) {
            return x.slot == n.slot && x.item.type == n.value.type &&
                   x.item.dotted == n.value.dotted;
        });
        if (c == out.end()) {
            Chord x;
            x.measure = m;
            x.slot = n.slot;
            x.item.offset = uint32_t(n.slot) * s.resolution;
            x.tick = line.start_tick + x.item.offset;
            x.item.type = n.value.type;
            x.item.dotted = n.value.dotted;
            x.item.ticks = value_ticks(n.value, ppq);
            for (size_t i = 0; i < s.stems.size(); ++i)
                if (s.stems[i].slot == n.slot && s.stems[i].type == n.value.type)
                    x.stem_index = int(i);
            if (x.stem_index >= 0) x.item.stem = s.stems[size_t(x.stem_index)].down ? -1 : 1;
            out.push_back(x);
            // Taken anew because push_back may move the vector and invalidate c.
            c = out.end() - 1;
        }
        // The three vectors grow together, so index i means the same note in each.
        c->item.pitches.push_back(pitch_of(n));
        c->item.tie_out.push_back(n.tie_out);
        c->item.tie_in.push_back(n.tie_in);
        c->lowest = std::min<int>(c->lowest, n.pitch);
        c->highest = std::max<int>(c->highest, n.pitch);
        if (n.tie_in) {
            c->tie_in = true;
            c->tie_in_pitches.push_back(n.pitch);
        }
    }
    return out;
}

struct VoiceState {
    uint32_t end = 0;
    std::vector<uint8_t> tied; // pitches tied out of its last chord
};

// Voices: a chord continuing a tie goes to the voice of the notes it continues; any other to
// the first voice free at its time; a chord that overlaps every voice opens a new one.
void assign_voices(std::vector<Chord>& chords) {
    // At one tick, chords that continue a tie come first, so that no other chord takes the voice
    // they need. Then the higher chord comes first and gets the lower voice number.
    std::stable_sort(chords.begin(), chords.end(), [](const Chord& a, const Chord& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.tie_in != b.tie_in) return a.tie_in;
        return a.highest > b.highest;
    });
    std::vector<VoiceState> voices;
    for (Chord& c : chords) {
        size_t v = voices.size();
        if (c.tie_in)
            for (size_t i = 0; i < voices.size() && v == voices.size(); ++i)
                if (voices[i].end == c.tick &&
                    std::find(voices[i].tied.begin(), voices[i].tied.end(),
                              c.tie_in_pitches.front()) != voices[i].tied.end())
                    v = i;
        for (size_t i = 0; i < voices.size() && v == voices.size(); ++i)
            if (voices[i].end <= c.tick) v = i;
        if (v == voices.size()) voices.push_back(VoiceState{});
        c.voice = v;
        voices[v].end = c.tick + c.item.ticks;
        voices[v].tied.clear();
        for (size_t i = 0; i < c.item.pitches.size(); ++i)
            if (c.item.tie_out[i]) voices[v].tied.push_back(c.item.pitches[i].midi);
    }
}

// Beam marks from the model's beams, where both stems' chords share a voice.
void mark_beams(const Staff& s, std::vector<Chord*>& chords) {
    // Beams and chords refer to stems by index within one staff of one measure, so chords must
    // hold that measure's chords only.
    auto chord_of_stem = [&](uint32_t stem) -> Chord* {
        for (Chord* c : chords)
            if (c->stem_index == int(stem)) return c;
        return nullptr;
    };
    std::map<Chord*, std::pair<bool, bool>> ends; // starts a beam, ends a beam
    for (const Beam& b : s.beams) {
        Chord* from = chord_of_stem(b.from);
        Chord* to = chord_of_stem(b.to);
        if (from == nullptr || to == nullptr || from->voice != to->voice) continue;
        ends[from].first = true;
        ends[to].second = true;
    }
    // A chord that ends one beam and starts the next is inside the group: beams a-b and b-c make a
    // begin, b continued and c end.
    for (auto& [c, e] : ends)
        c->item.beam = e.first && e.second ? BeamMark::continued
                       : e.first           ? BeamMark::begin
                                           : BeamMark::end;
}

} // namespace

// Works from the spelling, so the letter decides the octave. Pitch 61 with diatonic 37 gives o =
// 5, letter 1, octave 4 and alter 61 - 62 = -1, a D flat. Pitch 59 with diatonic 36 gives letter
// 0, octave 4 and alter -1, a C flat.
Pitch pitch_of(const Note& n) {
    Pitch p;
    p.midi = n.pitch;
    const int s = n.spelling.diatonic; // 7 * (pitch / 12) + step, step 1 = C
    const int o = floor_div(s - 1, 7);
    p.letter = (s - 1) - 7 * o;
    p.octave = o - 1;
    p.alter = int(n.pitch) - (12 * o + kNatural[p.letter]);
    p.accidental_shown = n.spelling.shown;
    p.accidental = n.spelling.accidental;
    return p;
}

std::vector<Item> rests_for(uint32_t offset, uint32_t length, uint32_t measure, uint16_t ppq,
                            bool spacer) {
    std::vector<Item> out;
    const uint32_t end = offset + length;
    while (offset < end) {
        int type = -1;
        // Tries the longest value first. With ppq 480, filling 480 to 1920 of a 1920-tick measure
        // gives a quarter, since a half may not start at 480, and then a half at 960.
        for (int t = kValueTypes - 1; t >= 0 && type < 0; --t) {
            const uint32_t v = value_ticks(NoteValue{uint8_t(t), false}, ppq);
            if (v > 0 && v <= end - offset && offset % v == 0 && offset + v <= measure) type = t;
        }
        Item r;
        r.rest = true;
        r.spacer = spacer;
        r.offset = offset;
        r.type = type;
        // When no value fits, one untyped rest takes all that is left, which also ends the loop.
        r.ticks = type >= 0 ? value_ticks(NoteValue{uint8_t(type), false}, ppq) : end - offset;
        out.push_back(r);
        offset += r.ticks;
    }
    return out;
}

StaffMusic staff_music(const TrackScore& score, StaffKind kind, uint16_t ppq) {
    StaffMusic music;
    music.kind = kind;
    std::vector<Chord> chords;
    for (size_t m = 0; m < score.measures.size(); ++m) {
        const Line& line = score.measures[m];
        const Staff& s = kind == StaffKind::treble ? line.treble : line.bass;
        MeasureMusic mm;
        mm.start = line.start_tick;
        mm.ticks = line.end_tick - line.start_tick;
        mm.beats = s.time.numerator;
        mm.unit = s.time.denominator;
        music.measures.push_back(mm);
        std::vector<Chord> here = chords_of(line, s, m, ppq);
        chords.insert(chords.end(), here.begin(), here.end());
    }
    music.has_notes = !chords.empty();
    assign_voices(chords);
    // voices starts at 1, so a staff without notes still gets one voice, filled with rests.
    for (const Chord& c : chords) music.voices = std::max(music.voices, c.voice + 1);

    for (size_t m = 0; m < score.measures.size(); ++m) {
        const Line& line = score.measures[m];
        const Staff& s = kind == StaffKind::treble ? line.treble : line.bass;
        std::vector<Chord*> mine;
        for (Chord& c : chords)
            if (c.measure == m) mine.push_back(&c);
        mark_beams(s, mine);
        MeasureMusic& mm = music.measures[m];
        mm.voices.resize(music.voices);
        for (size_t v = 0; v < music.voices; ++v) {
            std::vector<Item>& out = mm.voices[v];
            uint32_t at = 0;
            for (Chord* c : mine) {
                if (c->voice != v) continue;
                if (c->item.offset > at) {
                    const std::vector<Item> gap =
                        rests_for(at, c->item.offset - at, mm.ticks, ppq, v > 0);
                    out.insert(out.end(), gap.begin(), gap.end());
                }
                out.push_back(c->item);
                at = c->item.offset + c->item.ticks;
            }
            if (at < mm.ticks) {
                const std::vector<Item> gap = rests_for(at, mm.ticks - at, mm.ticks, ppq, v > 0);
                out.insert(out.end(), gap.begin(), gap.end());
            }
        }
    }
    return music;
}

int key_fifths(uint8_t song_key) {
    // Flats follow the sharps in the song key: 7 gives 7, 8 gives -1 and 14 gives -7.
    if (song_key == 0 || song_key > 14) return 0;
    return song_key <= 7 ? song_key : -(song_key - 7);
}

} // namespace virella::score

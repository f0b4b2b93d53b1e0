// Inside the score library: a staff of a track score as the notation formats need it, measure
// by measure and voice by voice, with every gap filled by rests.
#pragma once
#include "score/score.h"

#include <vector>

namespace virella::score {

// A pitch as letter, octave and alteration (middle C: letter 0, octave 4, alter 0).
struct Pitch {
    uint8_t midi = 60;
    int letter = 0; // 0 C .. 6 B
    int octave = 4; // scientific octave numbers
    int alter = 0;  // -1 flat, 0, +1 sharp
    bool accidental_shown = false;
    Accidental accidental = natural;
};
Pitch pitch_of(const Note& n);

enum class BeamMark : uint8_t { none, begin, continued, end };

struct Item {
    uint32_t offset = 0; // ticks from the measure's start
    uint32_t ticks = 0;
    int type = -1; // value type; -1 for a rest of no single value
    bool dotted = false;
    bool rest = false;
    bool spacer = false; // a gap of a voice beyond the first: no rest is shown
    std::vector<Pitch> pitches;
    std::vector<bool> tie_out; // per pitch
    std::vector<bool> tie_in;  // per pitch
    bool tied_in(size_t i) const { return i < tie_in.size() && tie_in[i]; }
    int stem = 0; // 0 none, 1 up, -1 down
    BeamMark beam = BeamMark::none;
};

struct MeasureMusic {
    uint32_t start = 0, ticks = 0;
    uint16_t beats = 4, unit = 4;
    std::vector<std::vector<Item>> voices; // every voice of the staff, each filling the measure
};

struct StaffMusic {
    StaffKind kind = StaffKind::treble;
    bool has_notes = false;
    size_t voices = 1;
    std::vector<MeasureMusic> measures;
};

StaffMusic staff_music(const TrackScore& score, StaffKind kind, uint16_t ppq);

// Rest values that fill [offset, offset + length) of a measure: at each place the longest value
// that starts on a multiple of itself, fits the measure and fits what is left.
std::vector<Item> rests_for(uint32_t offset, uint32_t length, uint32_t measure_ticks, uint16_t ppq,
                            bool spacer);

// The key's fifths: 0 for C, 1..7 sharps, -1..-7 flats, from the song key 0..14.
int key_fifths(uint8_t song_key);

} // namespace virella::score

// Class names, the note values and the duration table.
#include "score/glyphs.h"
#include "score/symbols.h"

namespace virella::score {

// Each name is a string literal, so the returned view stays valid for the life of the program. A
// value outside the listed enumerators falls out of the switch and gives an empty view. With no
// default label, a compiler's switch warnings can point out an enumerator that has no name here.
std::string_view class_name(ClassId id) {
    switch (id) {
    case ClassId::ScoreObject:
        return "ScoreObject";
    case ClassId::Note:
        return "Note";
    case ClassId::Rest:
        return "Rest";
    case ClassId::Staff:
        return "Staff";
    case ClassId::gStaff:
        return "gStaff";
    case ClassId::fStaff:
        return "fStaff";
    case ClassId::fClef:
        return "fClef";
    case ClassId::gClef:
        return "gClef";
    case ClassId::TimeSig:
        return "TimeSig";
    case ClassId::KeySig:
        return "KeySig";
    case ClassId::BarLine:
        return "BarLine";
    case ClassId::Tie:
        return "Tie";
    case ClassId::Stem:
        return "Stem";
    case ClassId::Beam:
        return "Beam";
    }
    return {};
}

// Each step in type doubles or halves the length around the quarter: at ppq 480 one type up gives
// 960, one down 240, and 360 with a dot. Right shifts drop fractions, so a small ppq can give 0.
uint32_t value_ticks(NoteValue v, uint32_t ppq) {
    if (v.type >= kValueTypes) return 0;
    const uint32_t t = v.type >= quarter ? ppq << (v.type - quarter) : ppq >> (quarter - v.type);
    return v.dotted && v.type != sixty_fourth ? t + t / 2 : t;
}

// Matches undotted values exactly; at ppq 480, 720 gives -1. The ticks > 0 test keeps 0 from
// matching a value that was shifted down to nothing.
int type_of_ticks(uint32_t ticks, uint32_t ppq) {
    for (int t = 0; t < kValueTypes; ++t)
        if (value_ticks(NoteValue{uint8_t(t), false}, ppq) == ticks && ticks > 0) return t;
    return -1;
}

NoteValue duration_value(uint32_t d, uint32_t ppq) {
    // Each row: the least duration (integer arithmetic as written) and the value it gives.
    const uint32_t P = ppq;
    struct Row {
        uint32_t least;
        NoteValue value;
    };
    // Rows must run from longest to shortest, as the first threshold reached wins. At ppq 480 a
    // duration of 700 misses the half (840) and reaches the dotted quarter (600).
    const Row rows[] = {
        {5 * P, {whole, true}},
        {4 * P - P / 2, {whole, false}},
        {3 * P - P / 2, {half, true}},
        {2 * P - P / 4, {half, false}},
        {3 * P / 2 - P / 4, {quarter, true}},
        {P - P / 8, {quarter, false}},
        {3 * P / 4 - P / 8, {eighth, true}},
        {P / 2 - P / 16, {eighth, false}},
        {3 * P / 8 - P / 16, {sixteenth, true}},
        {P / 4 - P / 32, {sixteenth, false}},
        {3 * P / 16 - P / 32, {thirty_second, true}},
        {P / 8 - P / 64, {thirty_second, false}},
    };
    if (d >= 65536) return rows[0].value;
    for (const Row& r : rows)
        if (d >= r.least) return r.value;
    return NoteValue{sixty_fourth, false};
}

uint8_t Stem::flag_glyph() const {
    if (beamed || type > eighth) return 0;
    return down ? glyph::flag_down[type] : glyph::flag_up[type];
}

// The longer end note sets the count: an eighth with a sixteenth gives 1, two sixteenths give 2.
int Beam::full_lines() const {
    const uint8_t longer = start_type > end_type ? start_type : end_type;
    return longer > eighth ? 0 : 1 + (eighth - longer);
}

} // namespace virella::score

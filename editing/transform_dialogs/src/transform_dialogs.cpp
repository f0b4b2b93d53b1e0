/*
 * Fills a DialogTable for each transforming command and reads the result back as that command's
 * parameters. A constructor copies the kept values into int16_t members and gives the table their
 * addresses; the table is then run through run_transform_dialog, and params() converts the members
 * back. The tables point into their own dialog object, so that object must stay where it is while
 * its table is in use. Radio groups store the position of the checked button, which is why enum
 * values must follow the order of the button names.
 */
#include "transform_dialogs/transform_dialogs.h"

#include "dialogs/table_dialog.h"

#include <algorithm>

namespace virella {

using namespace editing;

namespace {

// Fields count from 1, and each takes two identifiers, up and then down: field 1 has 120 and 121,
// field 3 has 124 and 125.
int16_t spin_up(int field) {
    return int16_t(id_spin_1 + 2 * (field - 1));
}

// A numeric field of `limit` digits with its two spin buttons.
void number(DialogTable& t, int field, int16_t* variable, int16_t minimum, int16_t maximum,
            int16_t limit, const char* caption) {
    t.integer(int16_t(id_field_1 + field - 1), variable, minimum, maximum, limit, caption);
    t.spin(spin_up(field), int16_t(spin_up(field) + 1));
}

// All buttons of a group share one variable and the same first and last identifiers, which bind
// them together: three names from 501 give 501..503.
void radios(DialogTable& t, int16_t first, int16_t* variable, std::span<const char* const> names) {
    const int16_t last = int16_t(first + int16_t(names.size()) - 1);
    for (size_t i = 0; i < names.size(); ++i)
        t.radio(int16_t(first + int16_t(i)), variable, first, last, names[i]);
}

} // namespace

int run_transform_dialog(DialogTable& table, MessagePresenter& presenter, QWidget* parent) {
    return run_table_dialog(table, presenter, parent);
}

QuantizeDialog::QuantizeDialog(const QuantizeParams& kept)
    : grid_(int16_t(kept.grid)), other_(int16_t(kept.other)), strength_(int16_t(kept.strength)),
      method_(int16_t(kept.method)), table_("QUANTIZE", "Quantize") {
    static const char* const grids[12] = {"32", "32T", "16", "16T", "8", "8T",
                                          "4",  "4T",  "2",  "2T",  "1", "&Other"};
    radios(table_, id_radio_1, &grid_, grids);
    number(table_, 1, &other_, 0, 999, 3, nullptr);
    number(table_, 2, &strength_, 1, 100, 3, "&Strength:");
    static const char* const methods[3] = {"Note &Coherent", "&Note On Only", "&Duration"};
    radios(table_, id_method_1, &method_, methods);
    DialogLook& look = table_.look();
    // The frame runs from the first grid button to the down button of field 1, so the Other field
    // and its spin buttons lie inside it.
    look.groups.push_back({"Resolution", id_radio_1, int16_t(spin_up(1) + 1)});
    look.groups.push_back({"Method", id_method_1, int16_t(id_method_1 + 2)});
    // Two choices a row, the plain value beside its triplet; the Other field beside "Other".
    for (int16_t i = 1; i < 12; i += 2) look.joins.push_back(int16_t(id_radio_1 + i));
    look.joins.push_back(id_field_1);
}

QuantizeParams QuantizeDialog::params() const {
    QuantizeParams p;
    // Clamped to the twelve buttons before the cast, so a kept value outside them cannot reach the
    // enum.
    p.grid = QuantizeGrid(std::clamp<int16_t>(grid_, 0, 11));
    p.other = uint16_t(other_);
    p.strength = uint16_t(strength_);
    p.method = QuantizeMethod(std::clamp<int16_t>(method_, 0, 2));
    return p;
}

SwingDialog::SwingDialog(const SwingParams& kept)
    : percent_(int16_t(kept.percent)), beat_(int16_t(kept.beat)),
      table_("SWING", "Swing Quantize") {
    number(table_, 1, &percent_, 1, 250, 3, "&Percentage:");
    static const char* const beats[3] = {"&Half", "&Quarter", "&Eighth"};
    radios(table_, id_radio_1, &beat_, beats);
    table_.look().groups.push_back({"Beat", id_radio_1, int16_t(id_radio_1 + 2)});
    // Joining the second and third buttons to the one before puts all three beats on one row.
    table_.look().joins = {int16_t(id_radio_1 + 1), int16_t(id_radio_1 + 2)};
}

SwingParams SwingDialog::params() const {
    return SwingParams{uint16_t(percent_), SwingBeat(std::clamp<int16_t>(beat_, 0, 2))};
}

// The members start from the zeros in their declarations, and 0 is also the lowest value each
// field takes.
HumanizeDialog::HumanizeDialog() : table_("HUMANIZE", "Humanize") {
    number(table_, 1, &velocity_, 0, 30, 2, "&Velocity Range");
    number(table_, 2, &position_, 0, 120, 3, "&Position Range");
    number(table_, 3, &duration_, 0, 120, 3, "&Duration Range");
}

HumanizeParams HumanizeDialog::params() const {
    HumanizeParams p;
    p.velocity = uint16_t(velocity_);
    p.position = uint16_t(position_);
    p.duration = uint16_t(duration_);
    return p;
}

SlideDialog::SlideDialog(const SlideParams& kept, uint16_t meter_beats, uint16_t meter_unit,
                         uint16_t resolution)
    : bars_(int16_t(std::min<uint16_t>(kept.bars, 999))), direction_(kept.reverse ? 1 : 0),
      table_("SLIDE", "Slide") {
    // The limits come from the song's meter, so beats_ and ticks_ are set here in the body, once
    // those limits are known, and not in the initialiser list.
    const int16_t beat_max = int16_t(std::clamp<int>(meter_beats, 0, 32767));
    // Ticks in one beat of the meter: at resolution 96 a unit of 4 gives 96 and a unit of 8 gives
    // 48, for highest ticks of 95 and 47. A unit of 0 skips the division, and the clamp below then
    // turns -1 into 0.
    const int per_beat = meter_unit ? 4 * resolution / meter_unit : 0;
    const int16_t tick_max = int16_t(std::clamp(per_beat - 1, 0, 32767));
    beats_ = int16_t(std::min<int>(kept.beats, beat_max));
    // A position kept from another meter may no longer fit: 80 ticks become 47 when the beat has
    // 48.
    ticks_ = int16_t(std::min<int>(kept.ticks, tick_max));
    number(table_, 1, &bars_, 0, 999, 3, "&Bars:");
    number(table_, 2, &beats_, 0, beat_max, 2, "B&eats:");
    number(table_, 3, &ticks_, 0, tick_max, 4, "&Ticks:");
    static const char* const directions[2] = {"&Forward", "&Reverse"};
    radios(table_, id_radio_1, &direction_, directions);
    DialogLook& look = table_.look();
    look.groups.push_back({"Amount", id_field_1, int16_t(spin_up(3) + 1)});
    look.groups.push_back({"Direction", id_radio_1, int16_t(id_radio_1 + 1)});
    look.joins = {int16_t(id_radio_1 + 1)};
}

SlideParams SlideDialog::params() const {
    // direction_ is the button's position, 0 for Forward and 1 for Reverse, matching how the
    // constructor set it from kept.reverse.
    return SlideParams{uint16_t(bars_), uint16_t(beats_), uint16_t(ticks_), direction_ == 1};
}

LengthDialog::LengthDialog() : table_("LENGTH", "Length") {
    number(table_, 1, &time_, 0, 999, 3, "&Time:");
    number(table_, 2, &duration_, 0, 999, 3, "&Duration:");
}

LengthParams LengthDialog::params() const {
    return LengthParams{uint16_t(time_), uint16_t(duration_)};
}

RechannelDialog::RechannelDialog() : table_("RECHANNEL", "Rechannel") {
    // The field counts channels from 1 to 16, and channel() returns that number unchanged, not the
    // 0..15 of a status byte.
    number(table_, 1, &channel_, 1, 16, 2, "Channel:");
}

TransposeDialog::TransposeDialog(const TransposeParams& kept, const NoteNames& names)
    : mode_(int16_t(kept.mode)), pitch_(kept.pitch), from_low_(kept.from_low),
      from_high_(kept.from_high), to_low_(kept.to_low), to_high_(kept.to_high),
      table_("TRANSPOSE", "Transpose") {
    // strings_ points into the text held by names_, so names_ must not be changed or moved once
    // these pointers are taken. Both are members because the note fields use them after the
    // constructor ends.
    for (int k = 0; k < 128; ++k) {
        names_[size_t(k)] = names.name(k);
        strings_[size_t(k)] = names_[size_t(k)].c_str();
    }
    const int16_t first = id_radio_1, last = int16_t(id_radio_1 + 2);
    // A note field of the song's names, 4 characters ("C#-2"), taking a note from MIDI input.
    auto note = [this](int field, int16_t* variable, const char* caption) {
        table_.list(int16_t(id_field_1 + field - 1), variable, strings_, 4, caption,
                    kind_list_note);
        table_.spin(spin_up(field), int16_t(spin_up(field) + 1));
    };
    // The mode's three buttons are added one by one instead of through radios(), because the
    // fields belonging to each choice come between them.
    table_.radio(first, &mode_, first, last, "&Amount:");
    // Four characters leave room for the sign, as in -127.
    table_.integer(id_field_1, &amount_, -127, 127, 4);
    table_.spin(spin_up(1), int16_t(spin_up(1) + 1));
    table_.radio(int16_t(first + 1), &mode_, first, last, "&Set all to Same Pitch");
    note(2, &pitch_, nullptr);
    table_.radio(last, &mode_, first, last, "&From");
    note(3, &from_low_, nullptr);
    note(4, &from_high_, "thr&ough");
    note(5, &to_low_, "T&o:");
    note(6, &to_high_, "throu&gh");
    // Field 5 is left out, so "To:" starts a new row beneath the "From" range, while field 6 stays
    // beside it.
    table_.look().joins = {id_field_1, id_field_2, id_field_3, id_field_4, id_field_6};
}

TransposeParams TransposeDialog::params() const {
    // Narrowing to uint8_t would wrap a value outside the keys, so it is first brought into
    // 0..127: -1 becomes 0, not 255.
    auto key = [](int16_t v) { return uint8_t(std::clamp<int16_t>(v, 0, 127)); };
    TransposeParams p;
    p.mode = TransposeMode(std::clamp<int16_t>(mode_, 0, 2));
    p.amount = amount_;
    p.pitch = key(pitch_);
    p.from_low = key(from_low_);
    p.from_high = key(from_high_);
    p.to_low = key(to_low_);
    p.to_high = key(to_high_);
    return p;
}

} // namespace virella

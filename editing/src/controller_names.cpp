/*
 * Turns a controller number into display text, using a name from a fixed table or else a numbered
 * label. The full list is built on the first lookup and then shared, so later lookups only index
 * it and hand out references.
 */
#include "editing/controller_names.h"

#include <array>
#include <utility>

namespace virella::editing {

namespace {

// Each number indexes the name array unchecked, so it must stay within 0 to kControllerCount - 1.
constexpr std::pair<int, const char*> kNamed[] = {
    {0, "BANK SELECT MSB"},
    {1, "MODULATION WHEEL"},
    {2, "BREATH CONTROLLER"},
    {4, "FOOT CONTROLLER"},
    {5, "PORTAMENTO TIME"},
    {6, "DATA ENTRY MSB"},
    {7, "VOLUME"},
    {8, "BALANCE"},
    {10, "PAN"},
    {11, "EXPRESSION CONT."},
    {16, "G.P. CONTROLLER 1"},
    {17, "G.P. CONTROLLER 2"},
    {18, "G.P. CONTROLLER 3"},
    {19, "G.P. CONTROLLER 4"},
    {32, "BANK SELECT LSB"},
    {64, "SUSTAIN PEDAL"},
    {65, "PORTAMENTO"},
    {66, "SOSTENUTO"},
    {67, "SOFT PEDAL"},
    {69, "HOLD 2"},
    {80, "G.P. CONTROLLER 5"},
    {81, "G.P. CONTROLLER 6"},
    {82, "G.P. CONTROLLER 7"},
    {83, "G.P. CONTROLLER 8"},
    {91, "EXT. EFFECTS DEPTH"},
    {92, "TREMELO DEPTH"},
    {93, "CHORUS DEPTH"},
    {94, "CELESTE DEPTH"},
    {95, "PHASER DEPTH"},
    {96, "DATA INCREMENT"},
    {97, "DATA DECREMENT"},
    {98, "N.R. PARAM NO. LSB"},
    {99, "N.R. PARAM NO. MSB"},
    {100, "REG. PARAM NO. LSB"},
    {101, "REG. PARAM NO. MSB"},
    {121, "RESET ALL CONTROLLERS"},
    {122, "LOCAL CONTROL"},
    {123, "ALL NOTES OFF"},
    {124, "OMNI OFF"},
    {125, "OMNI ON"},
    {126, "MONO ON (POLY OFF)"},
    {127, "POLY ON (MONO OFF)"},
};

std::array<std::string, kControllerCount> build_names() {
    std::array<std::string, kControllerCount> names;
    for (int i = 0; i < kControllerCount; ++i)
        names[size_t(i)] = "CONTROL CHANGE   " + std::to_string(i);
    // Runs after the numbered labels are in place and overwrites some of them: 7 becomes "VOLUME",
    // while 3, absent from the table, keeps its label.
    for (const auto& [number, name] : kNamed) names[size_t(number)] = name;
    return names;
}

} // namespace

const std::string& controller_name(int number) {
    static const std::array<std::string, kControllerCount> names = build_names();
    // Static, so that the reference returned for a number out of range stays valid.
    static const std::string none;
    return number >= 0 && number < kControllerCount ? names[size_t(number)] : none;
}

} // namespace virella::editing

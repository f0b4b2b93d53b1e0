// The headless edit: `virella --apply "OPERATION FIELD=VALUE ..." IN OUT` runs edit operations
// on a song file or Standard MIDI File in order, on the tracks, regions and events that
// --tracks, --region and --filter choose, and writes the result only when every one ran.
#pragma once
#include "command_line.h"
#include "editing/edit_state.h"
#include "model/song.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace virella {

// One operation bound to its fields.
struct ApplyStep {
    std::string text; // as given, for messages
    std::function<Msg(Song&, editing::EditState&)> run;
};

struct ApplyPlan {
    std::vector<ApplyStep> steps;
    std::vector<int> tracks; // 0-based; empty for every track holding events
    editing::RegionList regions;
    editing::EventFilter filter;
};

// Each parser gives "" on success, else the message naming what was wrong. Values that depend
// on the song (note names in its key, bar:beat:tick in its meter) are read against it.
std::string parse_operation(const std::string& text, const Song& song, ApplyStep& step);
// "1,3-5": track numbers 1..64.
std::string parse_track_list(const std::string& text, std::vector<int>& tracks);
// "BAR:BEAT:TICK-BAR:BEAT:TICK", the end also "end" for the end of the song.
std::string parse_region(const std::string& text, const Song& song, editing::RegionList& regions);
// "kind=notes velocity>100 channel=1..2 beats=1..2 window=60".
std::string parse_filter(const std::string& text, const Song& song, editing::EventFilter& filter);
std::string parse_plan(const CommandLine& cl, const Song& song, ApplyPlan& plan);

// Selects the plan's tracks and runs its steps in order. Msg::none when all ran; else the
// message of the step that refused, with its index in `failed`.
Msg run_plan(Song& song, const ApplyPlan& plan, editing::Clipboard& clip, size_t& failed,
             std::ostream& warnings);

// Reads cl.input, runs the plan, writes cl.output; returns the exit code (2 for a bad
// operation or option, 1 for a refusal or a file error; no output file in either case).
int run_apply(const CommandLine& cl, std::ostream& err);

} // namespace virella

/*
 * Runs a headless edit from reading a song to writing the result. The song is read before the plan
 * is parsed, because values in the plan depend on its key and meter. run_plan then hands one edit
 * state through the steps, so a clipboard filled by one step reaches the next. Output is written
 * only after run_plan returns Msg::none.
 */
#include "apply.h"

#include "convert.h"

#include <new>

namespace virella {

Msg run_plan(Song& song, const ApplyPlan& plan, editing::Clipboard& clip, size_t& failed,
             std::ostream& warnings) {
    // With a track list this loop clears the selection the song came with; without one it selects
    // the tracks that hold events.
    for (int t = 0; t < kTracks; ++t) {
        const bool chosen = plan.tracks.empty() ? !song.patinfo[size_t(t)].empty() : false;
        song.trkinfo[size_t(t)].selected = chosen;
    }
    for (int t : plan.tracks) song.trkinfo[size_t(t)].selected = 1;
    editing::EditState state{plan.regions, plan.filter, std::move(clip)};
    Msg result = Msg::none;
    // The out parameter is the loop counter itself, so after a break it still indexes the step
    // that refused; after a full run it equals steps.size().
    for (failed = 0; failed < plan.steps.size(); ++failed) {
        const Msg m = plan.steps[failed].run(song, state);
        if (m == Msg::none) continue;
        if (m == Msg::nothing_copied) { // a warning: the steps go on with an empty clipboard
            warnings << "virella: " << plan.steps[failed].text << ": " << message_text(m) << '\n';
            continue;
        }
        result = m;
        break;
    }
    clip = std::move(state.clipboard);
    return result;
}

static int apply(const CommandLine& cl, std::ostream& err) {
    Song song;
    if (!read_input(song, cl, err)) return 1;
    ApplyPlan plan;
    if (const std::string e = parse_plan(cl, song, plan); !e.empty()) {
        err << "virella: " << e << '\n';
        return 2;
    }
    editing::Clipboard clip;
    size_t failed = 0;
    if (const Msg m = run_plan(song, plan, clip, failed, err); m != Msg::none) {
        err << "virella: " << plan.steps[failed].text << ": " << message_text(m) << '\n';
        return 1;
    }
    return write_output(song, cl, err) ? 0 : 1;
}

int run_apply(const CommandLine& cl, std::ostream& err) {
    try {
        return apply(cl, err);
    } catch (const std::bad_alloc&) {
        err << "virella: " << message_text(Msg::out_of_memory) << '\n';
        return 1;
    }
}

} // namespace virella

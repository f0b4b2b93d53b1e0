/*
 * Runs the common last steps of an operation on one track, restoring marks before any tidying.
 */
#include "op_walk.h"

#include <algorithm>

namespace virella::editing::detail {

void finish_track(Song& song, int track, bool times_changed, Marks marks) {
    if (marks == Marks::set) restore_marks(song, track);
    if (times_changed) editing::tidy_track(song, track);
    song.changed = true;
}

} // namespace virella::editing::detail

// Shared pieces of the engine benchmarks.
#pragma once
#include "model/song.h"

namespace bench_engine {

// 64 tracks at the 128000-event limit, each with its own spacing and offset so that the merge
// interleaves them unevenly.
void make_full_song(virella::Song& song);
uint64_t song_events(const virella::Song& song);

// Plays a dense song through the real service for `seconds` and prints the CPU lines.
void run_cpu(double seconds);
// Plays a song with a tempo change through `virella --play` and the real service `runs` times
// and prints each byte's lateness against the file's tempo map, beside a sleeping reference.
void run_lateness(int runs);

} // namespace bench_engine

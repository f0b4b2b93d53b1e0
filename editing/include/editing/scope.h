// What an edit acts on: events of the selected tracks, inside the marked regions, passing the
// event filter, never a track's DATA_END. Also the processed mark that keeps a walk from handling
// an event twice, and the linear mapping of the From/To transposition.
#pragma once
#include "editing/filter.h"
#include "editing/regions.h"
#include "model/song.h"

#include <cstddef>
#include <span>
#include <vector>

namespace virella::editing {

struct EditScope {
    const RegionList& regions;
    const EventFilter& filter;
    bool use_filter = true; // the From/To transposition tests the regions only
};

// Selected tracks, 0-based, in order.
std::vector<int> selected_tracks(const Song& song);

bool in_scope(const Song& song, std::span<const Event> events, size_t index,
              const EditScope& scope);
// The first event at or after `from` that is in scope; the DATA_END index when none is.
size_t next_in_scope(const Song& song, int track, size_t from, const EditScope& scope);

// The processed mark is the top bit of the status, cleared.
inline bool is_marked(const Event& e) {
    return (e.status & 0x80) == 0;
}

// in_scope for a walk over many events: the common cases (no region or one, a filter that
// passes every unmarked event) are decided inline, the rest by the full tests.
class ScopeTest {
  public:
    ScopeTest(const Song& song, const EditScope& scope)
        : song_(song), scope_(scope),
          every_event_(!scope.use_filter ||
                       (scope.filter.kind == FilterKind::all &&
                        scope.filter.channel == Compare::all && !scope.filter.beat_window)) {}

    // Event i of a track's events.
    bool operator()(std::span<const Event> events, size_t i) const {
        const Event& e = events[i];
        if (e.status == DATA_END || i + 1 >= events.size() || is_marked(e)) return false;
        const RegionList& r = scope_.regions;
        if (r.count == 1 ? (e.time < r.start[0] || e.time > r.end[0])
                         : r.count > 1 && !r.inside(e.time))
            return false;
        return every_event_ || filter_passes(scope_.filter, song_, events, i);
    }
    // Whether the filter passes every unmarked event, so that the regions alone decide.
    bool every_event() const { return every_event_; }
    const RegionList& regions() const { return scope_.regions; }

  private:
    const Song& song_;
    const EditScope& scope_;
    bool every_event_;
};
inline void mark(Event& e) {
    e.status &= 0x7F;
}
// Sets the top bit of every status of the track again.
void restore_marks(Song& song, int track);

// map(x; a, b -> d, e) on 32-bit values, with unsigned truncating division; a == b gives d.
uint32_t map_linear(uint32_t x, uint32_t a, uint32_t b, uint32_t d, uint32_t e);

} // namespace virella::editing

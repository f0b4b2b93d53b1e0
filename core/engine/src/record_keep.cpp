// Keeping a take: the array of its events cleaned, then put into the song.
#include "editing/track_ops.h"
#include "engine/record.h"

#include <algorithm>
#include <array>

namespace virella {

namespace {

// Cuts an array ending with DATA_END to what a track may hold; true when it was cut.
bool fit_track(std::vector<Event>& events) {
    if (events.size() <= kMaxEvents) return false;
    const Event end = events.back();
    events.resize(kMaxEvents - 1);
    events.push_back(end);
    return true;
}

} // namespace

void Recorder::keep() {
    std::vector<Event> events = buffer_.events();
    std::vector<int> touched{record_track_};
    if (multi_track_record) {
        std::array<bool, 16> used{};
        for (const Event& e : events)
            if (e.status != DATA_END) used[e.status & 0x0F] = true;
        touched.clear();
        for (int ch = 0, t = record_track_; ch < 16 && t < kTracks; ++ch)
            if (used[size_t(ch)]) touched.push_back(t++);
    }
    host_.snapshot("Record", touched);
    if (events.size() <= 1) {
        discard();
        return;
    }
    const take::Repair repair = take::repair_hanging_notes(events, song_);
    if (repair.limit)
        host_.show_message(RecordMsg::too_many_hanging);
    else if (repair.added > 0)
        host_.show_message(RecordMsg::notes_truncated);
    if (multi_track_record)
        editing::separate_channels(song_, events, record_track_);
    else
        keep_on_track(events);
    song_.changed = true;
    end_take();
}

void Recorder::keep_on_track(std::vector<Event>& take_events) {
    const int t = record_track_;
    const SongInfo& si = song_.songinfo;
    song_.trkinfo[size_t(t)].play_status = 1; // Play
    if (!si.overdub && !si.punch_enable) erase_track(song_, t);
    std::vector<Event> result;
    const std::vector<Event>& track = song_.patinfo[size_t(t)].events;
    const bool only_end = track.size() <= 1;
    if (only_end)
        result = take_events;
    else if (si.punch_enable)
        result = take::punch_merge(track, take_events, si.punch_in, si.punch_out);
    else
        result = take::plain_merge(track, take_events);
    const bool cut = fit_track(result);
    // The chains of the take's events that the result does not hold are released; the
    // track's own dropped chains go with the replacement below.
    std::vector<bool> kept(0x10000, false);
    for (const Event& e : result)
        if (e.status == SYSEX) kept[sysex_handle(e)] = true;
    for (const Event& e : take_events)
        if (e.status == SYSEX && !kept[sysex_handle(e)]) song_.sysex.release(sysex_handle(e));
    replace_track_events(song_, t, std::move(result));
    if (only_end)
        normalise_track_end(song_, t);
    else
        editing::tidy_track(song_, t);
    if (cut) host_.show_message(RecordMsg::too_many_events);
}

} // namespace virella

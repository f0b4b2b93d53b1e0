// The event list's edits: Insert, Delete and Edit Event, Change Track and Filter.
#include "editing/operations.h"
#include "editing/track_ops.h"
#include "event_list/event_list_view.h"

#include <algorithm>

namespace virella {

using namespace evlist;

namespace {

// The processed mark: an event whose status has its top bit cleared is one the edit handles.
constexpr uint8_t kMark = 0x80;

bool same_event(const Event& a, const Event& b) {
    return a.status == b.status && a.time == b.time && a.data1 == b.data1 && a.data2 == b.data2;
}

Event event_of(const EventFields& f) {
    return Event{f.status, f.time, f.data1, f.data2, 0};
}

} // namespace

// The snapshot is of this window's track, which need not be among the selected tracks that
// the document's own snapshot would take.
bool EventListView::edit_track(const char* label, const std::function<bool(Song&)>& edit) {
    if (host_.playing()) return false;
    SongDocument& doc = host_.document();
    const size_t steps = doc.history().steps();
    doc.take_snapshot(label, {layout_.track});
    SongChange c;
    c.touches = touch_events;
    c.tracks = {layout_.track};
    c.restructures = true;
    if (doc.apply(c, edit)) return true;
    if (doc.history().steps() > steps) doc.history().drop_last();
    return false;
}

uint32_t EventListView::find_event(const Event& e) const {
    const Track& t = track_events();
    for (uint32_t i = event_at_time(t, e.time); i + 1 < t.num_events(); ++i) {
        const Event& x = t.events[i];
        if (x.time != e.time) break;
        if (x.status == e.status && x.data1 == e.data1 && x.data2 == e.data2) return i;
    }
    return event_at_time(t, e.time);
}

void EventListView::insert_event() {
    if (host_.playing()) return;
    const auto kind = dialogs().event_type(this, host_.last_event_type());
    if (!kind) return;
    host_.last_event_type() = *kind;
    const uint32_t time = song().song_position;
    if (*kind == EventKind::system_exclusive) {
        insert_system_exclusive(time);
        return;
    }
    const EventDialogContext context{song(), host_.note_names(), host_.presenter()};
    const auto fields =
        dialogs().edit(this, context, initial_fields(*kind, time, song().songinfo.resolution));
    if (!fields) return;
    const Event e = event_of(*fields);
    Msg refused = Msg::none;
    const bool done = edit_track("Insert", [&](Song& s) {
        refused = editing::insert_event(s, layout_.track, e, fields->duration);
        return refused == Msg::none;
    });
    if (refused != Msg::none) host_.report(refused);
    if (!done) return;
    show_event(find_event(e), layout_.current);
    moved();
}

// A new system-exclusive event holds an empty chain until its editor fills it; the editor's
// Cancel takes the event away again, and with it the snapshot that was taken for it.
void EventListView::insert_system_exclusive(uint32_t time) {
    Event e{SYSEX, time, 0, 0, 0};
    Msg refused = Msg::none;
    if (!edit_track("Insert", [&](Song& s) {
            refused = editing::insert_event(s, layout_.track, e, 0);
            return refused == Msg::none;
        })) {
        if (refused != Msg::none) host_.report(refused);
        return;
    }
    SongDocument& doc = host_.document();
    const size_t steps = doc.history().steps();
    const uint32_t index = find_event(e);
    if (host_.edit_system_exclusive(this, layout_.track, index)) {
        show_event(index, layout_.current);
        moved();
        return;
    }
    SongChange c;
    c.touches = touch_events;
    c.tracks = {layout_.track};
    doc.apply(c, [&](Song& s) {
        editing::delete_event(s, layout_.track, index);
        return true;
    });
    if (doc.history().steps() == steps && doc.history().undo_label() == "Insert")
        doc.history().drop_last();
}

void EventListView::delete_event() {
    const auto current = current_event();
    if (!current || host_.playing()) return;
    const uint32_t index = *current;
    if (track_events().events[index].status == DATA_END) return;
    if (!edit_track("Delete", [&](Song& s) {
            editing::delete_event(s, layout_.track, index);
            return true;
        }))
        return;
    const Track& t = track_events();
    show_event(first_listed(t, std::min(index, t.num_events() - 1), filter_), layout_.current);
    moved();
}

void EventListView::edit_event() {
    const auto current = current_event();
    if (!current || host_.playing()) return;
    const uint32_t index = *current;
    const Event e = track_events().events[index];
    if (e.status == DATA_END || is_note_off(e) || !kind_of(e)) return;
    if (e.status == SYSEX) {
        host_.edit_system_exclusive(this, layout_.track, index);
        return;
    }
    EventFields initial{e.status, e.time, e.data1, e.data2, 0};
    if (is_note_on(e)) {
        // A note without its note-off is given one a quarter note long when it is edited.
        const auto d = editing::note_duration(track_events().events, index);
        initial.duration = d ? *d : song().songinfo.resolution;
    }
    const EventDialogContext context{song(), host_.note_names(), host_.presenter()};
    const auto fields = dialogs().edit(this, context, initial);
    if (!fields) return;
    if (is_note_on(e))
        edit_note(index, *fields);
    else
        edit_in_place(index, *fields);
}

// The new note goes in before the old one goes out, so that a refused insert (a full track)
// leaves the old note as it was. The old note-on and its note-off carry the processed mark
// meanwhile: they are found again exactly, whatever the new note's place among them.
void EventListView::edit_note(uint32_t index, const EventFields& fields) {
    const Event e = event_of(fields);
    Msg refused = Msg::none;
    const int track = layout_.track;
    const bool done = edit_track("Edit", [&](Song& s) {
        std::vector<Event>& ev = s.patinfo[size_t(track)].events;
        const size_t off = editing::matching_note_off(ev, index);
        const Event old_on = ev[index], old_off = off != npos ? ev[off] : old_on;
        ev[index].status &= uint8_t(~kMark);
        if (off != npos) ev[off].status &= uint8_t(~kMark);
        refused = editing::insert_event(s, track, e, fields.duration);
        std::vector<size_t> marked;
        for (size_t i = 0; i < ev.size() && marked.size() < (off != npos ? 2u : 1u); ++i) {
            Event& x = ev[i];
            if (x.status & kMark) continue;
            const Event back{uint8_t(x.status | kMark), x.time, x.data1, x.data2, x.reserved};
            if (!same_event(back, old_on) && !same_event(back, old_off)) continue;
            x.status = back.status;
            marked.push_back(i);
        }
        if (refused != Msg::none) return false;
        for (auto i = marked.rbegin(); i != marked.rend(); ++i)
            ev.erase(ev.begin() + std::ptrdiff_t(*i));
        Track& t = s.patinfo[size_t(track)];
        t.current = std::min(t.current, t.num_events() - 1);
        editing::tidy_track(s, track);
        return true;
    });
    if (refused != Msg::none) host_.report(refused);
    if (!done) return;
    show_event(find_event(e), layout_.current);
    moved();
}

void EventListView::edit_in_place(uint32_t index, const EventFields& fields) {
    const Event e = event_of(fields);
    const int track = layout_.track;
    if (!edit_track("Edit", [&](Song& s) {
            Event& x = s.patinfo[size_t(track)].events[index];
            x.status = e.status, x.time = e.time, x.data1 = e.data1, x.data2 = e.data2;
            editing::tidy_track(s, track);
            return true;
        }))
        return;
    show_event(find_event(e), layout_.current);
    moved();
}

void EventListView::change_track() {
    const auto chosen = host_.select_track(this, layout_.track);
    if (!chosen || *chosen < 0 || *chosen >= kTracks) return;
    set_track(*chosen);
    if (song().songinfo.follow_track) host_.select_only_track(*chosen);
}

void EventListView::change_filter() {
    const auto chosen = dialogs().filter(this, filter_);
    if (!chosen) return;
    filter_ = *chosen;
    rebuild();
}

} // namespace virella

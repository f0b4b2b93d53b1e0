/*
 * Decides which events of a track appear in the list and turns each into a line of fixed-width
 * text cells. The walking functions step through the raw event indices in either direction and
 * pass over whatever the filter hides, so an index held by a caller always refers to the track
 * itself and not to a list row. They depend on the track ending with its end marker, which passes
 * the filter test and serves as the stopping point. Window titles and the starting values for a
 * newly inserted event are made here too.
 */
#include "event_list/list_model.h"

#include "editing/controller_names.h"
#include "editing/track_ops.h"
#include "notes/note_names.h"
#include "timefmt/timefmt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace virella::evlist {

namespace {

std::string printed(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string padded_name(const std::string& name) {
    // Pads to 22 characters in all, the width of the fixed status labels; a very long name is cut
    // at the buffer's size.
    char text[40];
    std::snprintf(text, sizeof text, " %-21s", name.c_str());
    return text;
}

std::string note_cell(const NoteNames& names, int key) {
    char text[32];
    std::snprintf(text, sizeof text, " %-9s", names.name(key).c_str());
    return text;
}

} // namespace

std::optional<EventKind> kind_of(const Event& e) {
    // Tested before the switch, because a note-off written as 0x9n with velocity 0 would otherwise
    // be taken for a note.
    if (is_note_off(e)) return std::nullopt;
    switch (e.status & 0xF0) {
    case 0x90:
        return EventKind::note;
    case 0xA0:
        return EventKind::key_after_touch;
    case 0xB0:
        return EventKind::control_change;
    case 0xC0:
        return EventKind::program_change;
    case 0xD0:
        return EventKind::channel_after_touch;
    case 0xE0:
        return EventKind::pitch_bend;
    default:
        break;
    }
    // Compared as a whole byte: the mask above would drop the low bits that tell one system status
    // from another.
    if (e.status == SYSEX) return EventKind::system_exclusive;
    return std::nullopt;
}

bool listed(const Event& e, const EventListFilter& f) {
    // The end marker is listed whatever the filter says, so even a filter that hides every event
    // leaves one line to show.
    if (e.status == DATA_END) return true;
    const auto kind = kind_of(e);
    if (!kind || !f.shown[size_t(*kind)]) return false;
    // Filter channel 0 lets all channels through; otherwise 1..16 is matched against the low
    // nibble plus one, so status 0x93 needs channel 4.
    return f.channel == 0 || f.channel == (e.status & 0x0F) + 1;
}

uint32_t first_listed(const Track& t, uint32_t from, const EventListFilter& f) {
    // The track must hold at least its end marker: with no events this unsigned subtraction would
    // wrap. The last event is returned untested when nothing earlier is listed.
    const uint32_t last = t.num_events() - 1;
    for (uint32_t i = std::min(from, last); i < last; ++i)
        if (listed(t.events[i], f)) return i;
    return last;
}

std::optional<uint32_t> next_listed(const Track& t, uint32_t index, const EventListFilter& f) {
    const uint32_t last = t.num_events() - 1;
    // Ends the walk at the end marker. Without this test first_listed would clamp back to the same
    // index and listed_from would repeat it until the rows were full.
    if (index >= last) return std::nullopt;
    return first_listed(t, index + 1, f);
}

std::optional<uint32_t> previous_listed(const Track& t, uint32_t index, const EventListFilter& f) {
    // The decrement happens before the body runs, so the search starts at the event before index,
    // and index 0 finds nothing.
    for (uint32_t i = std::min(index, t.num_events()); i-- > 0;)
        if (listed(t.events[i], f)) return i;
    return std::nullopt;
}

std::vector<uint32_t> listed_from(const Track& t, uint32_t first, int rows,
                                  const EventListFilter& f) {
    std::vector<uint32_t> out;
    if (rows <= 0) return out;
    out.reserve(size_t(rows));
    // The given first event may itself be hidden; the list then starts at the next one that shows.
    std::optional<uint32_t> i = first_listed(t, first, f);
    while (i && int(out.size()) < rows) {
        out.push_back(*i);
        i = next_listed(t, *i, f);
    }
    return out;
}

// Stops early at the first listed event, so steps can be less than count and tells the caller how
// far it really got.
StepBack back_listed(const Track& t, uint32_t index, int count, const EventListFilter& f) {
    StepBack b{index, 0};
    while (b.steps < count) {
        const auto p = previous_listed(t, b.index, f);
        if (!p) break;
        b.index = *p;
        ++b.steps;
    }
    return b;
}

// Binary search, so events must be in time order. With times 0, 96, 96, 192 and the end marker, 96
// gives index 1 and 97 gives index 3; a time past them all gives the end marker's index.
uint32_t event_at_time(const Track& t, uint32_t time) {
    const auto begin = t.events.begin(), end = t.events.end() - 1; // the end marker stays out
    return uint32_t(
        std::partition_point(begin, end, [time](const Event& e) { return e.time < time; }) - begin);
}

std::vector<uint32_t> non_note_offs(const Track& t) {
    std::vector<uint32_t> out;
    // In a track of paired notes half the events are note-offs; the extra one is for the end
    // marker, which is kept.
    out.reserve(t.events.size() / 2 + 1);
    for (uint32_t i = 0; i < t.num_events(); ++i)
        if (!is_note_off(t.events[i])) out.push_back(i);
    return out;
}

ListLine format_line(const Song& song, int track, uint32_t index, const NoteNames& names,
                     const editing::RegionList& regions) {
    const Track& t = song.patinfo[size_t(track)];
    const Event& e = t.events[index];
    const MeterMap& map = song.metermap;
    const uint16_t res = song.songinfo.resolution;
    ListLine l;
    l.index = index;
    l.time = e.time;
    l.end = e.status == DATA_END;
    l.marked = regions.count > 0 && regions.inside(e.time);
    l.cells[cell_time] = position_text(map, res, e.time) + "     ";
    const std::string channel = printed(" %-2d ", (e.status & 0x0F) + 1);
    std::string* cells = l.cells.data();
    // Channel messages lose their channel nibble to match the cases; other statuses are compared
    // whole, so SYSEX and DATA_END stay distinct.
    switch (is_channel_message(e.status) ? (e.status & 0xF0) : e.status) {
    case 0x90: {
        cells[cell_channel] = channel;
        cells[cell_status] = " NOTE                 ";
        cells[cell_data1] = note_cell(names, e.data1);
        cells[cell_data2] = printed(" %-9d", e.data2);
        const auto d = editing::note_duration(t.events, index);
        // A note whose note-off is missing still gets a duration cell, formatted from kNoStart and
        // a zero length.
        cells[cell_duration] =
            d ? length_text(map, res, e.time, *d) : length_text(map, res, kNoStart, 0);
        break;
    }
    case 0xA0:
        cells[cell_channel] = channel;
        cells[cell_status] = " KEY AFTERTOUCH       ";
        cells[cell_data1] = note_cell(names, e.data1);
        cells[cell_data2] = printed(" %-9d", e.data2);
        l.colour = {0, 128, 128};
        break;
    case 0xB0:
        cells[cell_channel] = channel;
        // The mask keeps the number within 0..127, outside which the name comes back empty. The
        // name stands in the status cell, and data 1 stays blank.
        cells[cell_status] = padded_name(editing::controller_name(e.data1 & 0x7F));
        cells[cell_data2] = printed(" %-9d", e.data2);
        l.colour = {128, 0, 0};
        break;
    case 0xC0:
        cells[cell_channel] = channel;
        cells[cell_status] = " PROGRAM CHANGE       ";
        cells[cell_data1] = printed(" %-9d", e.data1);
        l.colour = {0, 128, 0};
        break;
    case 0xD0:
        cells[cell_channel] = channel;
        cells[cell_status] = " CHAN. AFTERTOUCH     ";
        cells[cell_data1] = printed(" %-9d", e.data1);
        l.colour = {0, 0, 128};
        break;
    case 0xE0:
        cells[cell_channel] = channel;
        cells[cell_status] = " PITCH BEND           ";
        // Joins two 7-bit halves, data 2 the upper, around a centre of 0: 0 and 64 give 0, 0 and 0
        // give -8192, 127 and 127 give 8191.
        cells[cell_data1] = printed(" %-9d", e.data1 + 128 * e.data2 - 8192);
        l.colour = {128, 0, 128};
        break;
    case SYSEX:
        cells[cell_channel] = "    ";
        cells[cell_status] = " SYSTEM EXCLUSIVE     ";
        l.colour = {128, 128, 0};
        break;
    case DATA_END:
        cells[cell_channel] = "    ";
        cells[cell_status] = " End of Track         ";
        break;
    default:
        cells[cell_channel] = "   ";
        cells[cell_status] = " Invalid Data         ";
        l.text_colour = true;
        break;
    }
    return l;
}

std::string window_title(const Song& song, int track) {
    const TrkInfo& info = song.trkinfo[size_t(track)];
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // still read correctly.
    const std::string name(info.name, strnlen(info.name, sizeof info.name));
    char part[64];
    if (name.empty())
        std::snprintf(part, sizeof part, "Trk %-2d", track + 1);
    else
        std::snprintf(part, sizeof part, "Trk %-2d : %s", track + 1, name.c_str());
    return std::string("Event List : ") + part;
}

std::string icon_title(int track) {
    return "Event List:" + std::to_string(track + 1);
}

EventFields initial_fields(EventKind kind, uint32_t time, uint16_t resolution) {
    EventFields f;
    f.time = time;
    f.duration = 0;
    switch (kind) {
    case EventKind::note:
        // The resolution as duration makes the note a quarter long; the zero channel nibble means
        // channel 1.
        f.status = 0x90, f.data1 = 60, f.data2 = 64, f.duration = resolution;
        break;
    case EventKind::channel_after_touch:
        f.status = 0xD0, f.data1 = 0, f.data2 = 0;
        break;
    case EventKind::key_after_touch:
        f.status = 0xA0, f.data1 = 60, f.data2 = 64;
        break;
    case EventKind::pitch_bend:
        // Data 2 of 64 with data 1 of 0 is the centre, shown as 0 in the list.
        f.status = 0xE0, f.data1 = 0, f.data2 = 64;
        break;
    case EventKind::control_change:
        f.status = 0xB0, f.data1 = 0, f.data2 = 0;
        break;
    case EventKind::program_change:
        f.status = 0xC0, f.data1 = 0, f.data2 = 0;
        break;
    case EventKind::system_exclusive:
        f.status = SYSEX, f.data1 = 0, f.data2 = 0;
        break;
    }
    return f;
}

} // namespace virella::evlist

// The lines' texts, colours and the listing rule, taken from a song without the window.
#include "event_list/list_model.h"
#include "notes/note_names.h"

#include <gtest/gtest.h>

namespace virella::evlist {
namespace {

// Builds small songs in memory and checks what the list would show: six cell texts and a colour
// per event, the filter's decision, the titles and the search for a time. The tables give track
// 1's events, and song_with adds the end marker and stores them through replace_track_events, so
// lines are formatted from an accepted track. Cell texts are compared with their padding, which
// makes the column widths part of the expected result.
struct LineCase {
    const char* what;
    std::vector<Event> events; // track 1's events before its end marker
    size_t index;
    std::array<const char*, kListCells> cells;
    Rgb colour;
};

Song song_with(const std::vector<Event>& events, uint32_t end) {
    Song s;
    std::vector<Event> all = events;
    all.push_back(Event{DATA_END, end, 0, 0, 0});
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a Song.
    EXPECT_EQ(replace_track_events(s, 0, all), Msg::none);
    return s;
}

TEST(EventListLines, EachKindHasItsTextsAndColour) {
    // Positions count bars and beats from 1, so tick 480 reads 1:02:000. Durations count from 0:
    // 2400 ticks are one bar of 1920 and one beat of 480, which reads 1:01:000. The last case
    // starts at 1920 x 1000, bar 1001, which does not fit three digits, so the whole position is
    // filled with eights.
    const LineCase cases[] = {
        {"note with its note-off a bar and a beat long",
         {{0x92, 480, 61, 100, 0}, {0x82, 480 + 2400, 61, 0, 0}},
         0,
         {" 3  ", "  1:02:000     ", " NOTE                 ", " C#3      ", " 100      ",
          "  1:01:000"},
         {}},
        {"note without a note-off",
         {{0x90, 0, 60, 90, 0}},
         0,
         {" 1  ", "  1:01:000     ", " NOTE                 ", " C3       ", " 90       ",
          "*****:**:***"},
         {}},
        {"key after touch",
         {{0xAF, 1920, 0, 5, 0}},
         0,
         {" 16 ", "  2:01:000     ", " KEY AFTERTOUCH       ", " C-2      ", " 5        ", ""},
         {0, 128, 128}},
        {"a named controller",
         {{0xB0, 0, 7, 100, 0}},
         0,
         {" 1  ", "  1:01:000     ", " VOLUME               ", "", " 100      ", ""},
         {128, 0, 0}},
        {"a controller without a name",
         {{0xB0, 0, 3, 1, 0}},
         0,
         {" 1  ", "  1:01:000     ", " CONTROL CHANGE   3   ", "", " 1        ", ""},
         {128, 0, 0}},
        {"program change",
         {{0xC4, 0, 12, 0, 0}},
         0,
         {" 5  ", "  1:01:000     ", " PROGRAM CHANGE       ", " 12       ", "", ""},
         {0, 128, 0}},
        {"channel after touch",
         {{0xD0, 0, 77, 0, 0}},
         0,
         {" 1  ", "  1:01:000     ", " CHAN. AFTERTOUCH     ", " 77       ", "", ""},
         {0, 0, 128}},
        {"pitch bend at its centre",
         {{0xE0, 0, 0, 64, 0}},
         0,
         {" 1  ", "  1:01:000     ", " PITCH BEND           ", " 0        ", "", ""},
         {128, 0, 128}},
        {"pitch bend at its lowest",
         {{0xE0, 0, 0, 0, 0}},
         0,
         {" 1  ", "  1:01:000     ", " PITCH BEND           ", " -8192    ", "", ""},
         {128, 0, 128}},
        {"pitch bend at its highest",
         {{0xE0, 0, 127, 127, 0}},
         0,
         {" 1  ", "  1:01:000     ", " PITCH BEND           ", " 8191     ", "", ""},
         {128, 0, 128}},
        {"system exclusive",
         {{SYSEX, 0, 0, 0, 0}},
         0,
         {"    ", "  1:01:000     ", " SYSTEM EXCLUSIVE     ", "", "", ""},
         {128, 128, 0}},
        {"the end marker",
         {},
         0,
         {"    ", "  3:01:000     ", " End of Track         ", "", "", ""},
         {}},
        {"a time from bar 1000 on",
         {{0xC0, 1920u * 1000, 1, 0, 0}},
         0,
         {" 1  ", "888:88:888     ", " PROGRAM CHANGE       ", " 1        ", "", ""},
         {0, 128, 0}},
    };
    const NoteNames names(0);
    const editing::RegionList none;
    for (const LineCase& c : cases) {
        // The marker takes the time of the last event, the earliest that keeps the track in order.
        // With no events it goes to 3840, two bars of 1920 in, and as event 0 it is the line being
        // tested, at 3:01:000.
        const Song s = song_with(c.events, c.events.empty() ? 3840 : c.events.back().time);
        const ListLine l = format_line(s, 0, uint32_t(c.index), names, none);
        for (int cell = 0; cell < kListCells; ++cell)
            EXPECT_EQ(l.cells[size_t(cell)], c.cells[size_t(cell)]) << c.what << ", cell " << cell;
        EXPECT_EQ(l.colour, c.colour) << c.what;
        EXPECT_FALSE(l.marked) << c.what << ": no region is marked";
    }
}

TEST(EventListLines, AnUnknownStatusIsInvalidDataInTheTextColour) {
    Song s = song_with({{0x90, 0, 60, 1, 0}}, 1920);
    // Set after song_with has run, so that replace_track_events does not get to see the status.
    s.patinfo[0].events[0].status = 0xF8; // as a damaged file could leave it
    const ListLine l = format_line(s, 0, 0, NoteNames(0), editing::RegionList{});
    EXPECT_EQ(l.cells[cell_status], " Invalid Data         ");
    EXPECT_EQ(l.cells[cell_channel], "   ");
    // Such a line has no colour of its own; the flag tells the painter to use the ordinary text
    // colour.
    EXPECT_TRUE(l.text_colour);
    // Even the default filter hides it, though format_line can still give it a text when asked.
    EXPECT_FALSE(listed(s.patinfo[0].events[0], EventListFilter{}));
}

TEST(EventListLines, LinesInsideAMarkedRegionAreMarked) {
    const Song s = song_with({{0xC0, 100, 1, 0, 0}, {0xC0, 2000, 2, 0, 0}}, 3840);
    editing::RegionList regions;
    // The region is bar 2, ticks 1920 to 3839. The event at 100 lies before it and the one at 2000
    // inside, so the event's time decides the mark.
    regions.add(1920, 3839);
    const NoteNames names(0);
    EXPECT_FALSE(format_line(s, 0, 0, names, regions).marked);
    EXPECT_TRUE(format_line(s, 0, 1, names, regions).marked);
}

struct ListedCase {
    Event event;
    EventListFilter filter;
    bool shown;
};

TEST(EventListLines, TheFilterHidesKindsAndOtherChannels) {
    // Filter channels count from 1 while the status byte counts from 0: 0xB2 passes channel 3 and
    // 0xB1, channel 2, does not. System exclusive carries no channel and is listed under channel
    // 1. The end marker passes a channel filter, so a filtered list still has its last line.
    EventListFilter channel3;
    channel3.channel = 3;
    EventListFilter channel1;
    channel1.channel = 1;
    EventListFilter no_notes;
    // The kind switches are indexed by EventKind. Hiding notes leaves key aftertouch visible,
    // although it names a key too.
    no_notes.shown[size_t(EventKind::note)] = false;
    EventListFilter no_sysex;
    no_sysex.shown[size_t(EventKind::system_exclusive)] = false;
    const ListedCase cases[] = {
        {{0x90, 0, 60, 1, 0}, {}, true},
        {{0x90, 0, 60, 0, 0}, {}, false}, // a note-off written as a silent note-on
        {{0x80, 0, 60, 0, 0}, {}, false},
        {{SYSEX, 0, 0, 0, 0}, channel3, false},
        {{SYSEX, 0, 0, 0, 0}, channel1, true},
        {{SYSEX, 0, 0, 0, 0}, no_sysex, false},
        {{0xB2, 0, 7, 1, 0}, channel3, true},
        {{0xB1, 0, 7, 1, 0}, channel3, false},
        {{0x92, 0, 60, 1, 0}, no_notes, false},
        {{0xA2, 0, 60, 1, 0}, no_notes, true},
        {{DATA_END, 0, 0, 0, 0}, channel3, true},
        {{0xF8, 0, 0, 0, 0}, {}, false},
    };
    for (const ListedCase& c : cases)
        EXPECT_EQ(listed(c.event, c.filter), c.shown)
            << std::hex << int(c.event.status) << " d2 " << int(c.event.data2) << " channel "
            << std::dec << c.filter.channel;
}

TEST(EventListLines, TitlesNameTheTrack) {
    Song s;
    // Without a name the title ends after the two-column number; with one, a colon and the name
    // follow. The icon title carries the number alone, without padding.
    EXPECT_EQ(window_title(s, 0), "Event List : Trk 1 ");
    std::snprintf(s.trkinfo[11].name, sizeof s.trkinfo[11].name, "Bass");
    EXPECT_EQ(window_title(s, 11), "Event List : Trk 12 : Bass");
    EXPECT_EQ(icon_title(11), "Event List:12");
}

TEST(EventListLines, TheFirstEventAtATimeIsFoundByBisection) {
    const Song s = song_with(
        {{0xC0, 0, 1, 0, 0}, {0xC0, 480, 2, 0, 0}, {0xC0, 480, 3, 0, 0}, {0xC0, 960, 4, 0, 0}},
        1920);
    const Track& t = s.patinfo[0];
    // The bisection is held against find_event_at at times before, on and after the events. At 480
    // two events share the time, and the answer must be the first of them, index 1, not whichever
    // the halving meets first. 1920 is the end marker's own time and 5000 lies past it, where both
    // searches still have to agree.
    for (uint32_t time : {0u, 1u, 479u, 480u, 481u, 960u, 961u, 1920u, 5000u})
        EXPECT_EQ(event_at_time(t, time), find_event_at(t, time)) << time;
}

} // namespace
} // namespace virella::evlist

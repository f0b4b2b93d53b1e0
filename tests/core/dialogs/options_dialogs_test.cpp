// The Options dialogs that are only tables (Channel Filter, Metronome, Controls) opened from a
// song and a manager's settings, driven through their controls, and the Midi Echo and Overdub
// toggles.
#include "robot.h"

#include "model/song.h"
#include "timefmt/timefmt.h"

#include <midiplx/types.h>

#include <map>
#include <optional>

using namespace virella;
using namespace virella::test;

namespace {

// The manager's settings as a table, with every write recorded.
class FakeManager : public ManagerSettings {
  public:
    // operator[] creates a missing entry as 0, so a selector that a test never sets reads as off.
    // The metronome tests rely on this for a stopped clock.
    int32_t info(int16_t selector) override { return values[selector]; }
    void set_flags(int16_t selector, uint16_t value) override {
        // The value is stored as well as recorded, so a later info call sees the write, as
        // midi_echo_checked needs after a toggle.
        values[selector] = value;
        writes.emplace_back(selector, value);
    }
    // Gives the latest write, or nullopt when there was none, which keeps "never sent" apart from
    // "sent as 0".
    std::optional<uint16_t> written(int16_t selector) const {
        std::optional<uint16_t> last;
        for (const auto& [s, v] : writes)
            if (s == selector) last = v;
        return last;
    }
    std::map<int16_t, int32_t> values;
    std::vector<std::pair<int16_t, uint16_t>> writes;
};

TEST(ChannelFilterDialog, ChecksFollowTheFilterAndOkWritesThemBack) {
    Song song;
    // Slot 4 is channel 5, whose check box is 105: the boxes run from 101 to 116 for slots 0 to
    // 15.
    song.songinfo.chan_filter[4] = 0;
    ChannelFilterDialog dialog(song);
    RecordingPresenter presenter;
    Robot r(dialog.open(nullptr, presenter));
    ASSERT_TRUE(r.active());
    EXPECT_EQ(r.dialog().objectName(), "CHANFILTER");
    for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(r.check(101 + ch)->isChecked(), ch != 4) << ch;
    r.click(r.check(101));
    r.click(r.check(105));
    r.click(r.check(116));
    r.click_button(1);
    // The three clicks turned channels 1 and 16 off and channel 5 back on, so just slots 0 and 15
    // end at 0.
    for (int ch = 0; ch < 16; ++ch)
        EXPECT_EQ(song.songinfo.chan_filter[ch], ch == 0 || ch == 15 ? 0 : 1) << ch;
    EXPECT_TRUE(song.changed);
}

TEST(ChannelFilterDialog, CancelLeavesTheSongAlone) {
    Song song;
    ChannelFilterDialog dialog(song);
    RecordingPresenter presenter;
    Robot r(dialog.open(nullptr, presenter));
    ASSERT_TRUE(r.active());
    // The click changes only the box. The filter is written on OK (button 1), so Cancel (button 2)
    // leaves all 16 slots at 1.
    r.click(r.check(103));
    r.click_button(2);
    for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(song.songinfo.chan_filter[ch], 1) << ch;
    EXPECT_FALSE(song.changed);
}

struct MetronomeFixture {
    Song song;
    FakeManager manager;
    RecordingPresenter presenter;
    // The dialog is built from song and manager, so both must be declared above it. The
    // constructor body fills them afterwards, which works because the dialog reads its values when
    // it opens.
    MetronomeDialog dialog{song, manager};
    MetronomeFixture() {
        manager.values[MS_ACCENT] = 1;
        manager.values[MS_METRODEVICE] = 2; // PC speaker
        manager.values[MS_COUNTINBEATS] = 4;
        song.songinfo.metro_play = 1;
        song.songinfo.leadin_record = 1;
    }
};

TEST(MetronomeDialog, OpensFromTheManagerAndTheSong) {
    MetronomeFixture f;
    Robot r(f.dialog.open(nullptr, f.presenter));
    ASSERT_TRUE(r.active());
    EXPECT_EQ(r.dialog().objectName(), "METRONOME");
    // The accent, the device and the lead-in beats come from the manager, while boxes 101, 102,
    // 111 and 112 show the song's own settings.
    EXPECT_TRUE(r.check(399)->isChecked());
    EXPECT_FALSE(r.check(101)->isChecked());
    EXPECT_TRUE(r.check(102)->isChecked());
    EXPECT_FALSE(r.radio(570)->isChecked());
    EXPECT_TRUE(r.radio(571)->isChecked());
    EXPECT_EQ(r.edit(103)->text(), "4");
    EXPECT_TRUE(r.check(111)->isChecked());
    EXPECT_FALSE(r.check(112)->isChecked());
    EXPECT_TRUE(r.check(399)->hasFocus());
}

TEST(MetronomeDialog, LeadInBeatsTakeTwoDigitsAndReachTheManager) {
    MetronomeFixture f;
    Robot r(f.dialog.open(nullptr, f.presenter));
    ASSERT_TRUE(r.active());
    r.type(103, "123"); // the third digit does not fit
    EXPECT_EQ(r.edit(103)->text(), "12");
    r.click(r.radio(570));
    // The fixture starts with the accent on, so this click turns it off and 0 must reach both the
    // song and the manager.
    r.click(r.check(399));
    r.click_button(1);
    EXPECT_TRUE(f.presenter.boxes.empty());
    EXPECT_EQ(f.song.songinfo.leadin_beats, 12);
    EXPECT_EQ(f.manager.written(MS_COUNTINBEATS), 12);
    EXPECT_EQ(f.song.songinfo.metro_sound, 1);
    EXPECT_EQ(f.manager.written(MS_METRODEVICE), 1);
    EXPECT_EQ(f.song.songinfo.metro_accent, 0);
    EXPECT_EQ(f.manager.written(MS_ACCENT), 0);
    EXPECT_EQ(f.manager.written(MS_METRONOME), std::nullopt) << "the clock is stopped";
    EXPECT_TRUE(f.song.changed);
}

TEST(MetronomeDialog, LeadInSpinButtonsWrapAtZeroAndNinetyNine) {
    struct Case {
        const char* start;
        int button;
        const char* shown;
    };
    // Button 120 steps up and 121 steps down. The ends join, 99 to 0 and 0 to 99, and the 9 to 10
    // row checks a plain step.
    for (const Case& c : {Case{"99", 120, "0"}, Case{"0", 121, "99"}, Case{"9", 120, "10"}}) {
        MetronomeFixture f;
        Robot r(f.dialog.open(nullptr, f.presenter));
        ASSERT_TRUE(r.active());
        r.type(103, c.start);
        r.press_spin(c.button);
        EXPECT_EQ(r.edit(103)->text(), c.shown) << c.start;
        r.click_button(2);
    }
}

// While the clock runs, OK also switches the metronome at once: box 101 decides when recording,
// box 102 otherwise. The running rows set the two boxes to opposite states, so reading the wrong
// one gives the wrong number.
TEST(MetronomeDialog, RunningClockSwitchesTheMetronomeForWhatIsRunning) {
    struct Case {
        bool running, recording, in_record, in_play;
        std::optional<uint16_t> metronome;
    };
    const Case cases[] = {
        {false, false, true, true, std::nullopt},
        {true, false, false, true, 1},
        {true, false, true, false, 0},
        {true, true, true, false, 1},
        {true, true, false, true, 0},
    };
    for (const Case& c : cases) {
        MetronomeFixture f;
        f.manager.values[MS_RUNNING] = c.running ? 1 : 0;
        f.song.recording = c.recording;
        Robot r(f.dialog.open(nullptr, f.presenter));
        ASSERT_TRUE(r.active());
        // setChecked puts the box in the wanted state whatever the song gave it; a click would
        // only invert it.
        r.check(101)->setChecked(c.in_record);
        r.check(102)->setChecked(c.in_play);
        r.click_button(1);
        EXPECT_EQ(f.manager.written(MS_METRONOME), c.metronome)
            << c.running << c.recording << c.in_record << c.in_play;
        // The song keeps the record setting in every row, even when the clock is stopped and the
        // manager hears nothing.
        EXPECT_EQ(f.song.songinfo.metro_record, c.in_record ? 1 : 0);
    }
}

TEST(MetronomeDialog, OutOfRangeBeatsKeepTheDialogAndTheSong) {
    MetronomeFixture f;
    Robot r(f.dialog.open(nullptr, f.presenter));
    ASSERT_TRUE(r.active());
    // Text that is no number gets the same message as a number beyond the limits.
    r.type(103, "x");
    r.click_button(1);
    ASSERT_EQ(f.presenter.boxes.size(), 1u);
    EXPECT_EQ(f.presenter.boxes[0].text, "Out of Range.");
    EXPECT_TRUE(r.open());
    r.click_button(2);
    EXPECT_EQ(f.song.songinfo.leadin_beats, 4);
    // Nothing may be sent before all fields pass. The fixture fills values directly, so its own
    // setup does not count as a write.
    EXPECT_TRUE(f.manager.writes.empty());
    EXPECT_FALSE(f.song.changed);
}

TEST(ControlsDialog, BeatAndTickFieldsFollowTheSongMeter) {
    struct Case {
        uint16_t beats, unit;
        int field; // one of the start time's fields: 125 beat, 126 tick
        const char* typed;
        bool accepted;
    };
    // A beat lasts 480 * 4 / unit ticks: 480 in 3/4 and 240 in 6/8, so 479 and 239 are the last
    // ticks accepted. The 639 row catches a limit made by splitting a 1920-tick bar into three
    // beats of 640.
    const Case cases[] = {
        {3, 4, 125, "3", true},    {3, 4, 125, "4", false},   {3, 4, 126, "479", true},
        {3, 4, 126, "480", false}, {3, 4, 126, "639", false}, {6, 8, 125, "6", true},
        {6, 8, 125, "7", false},   {6, 8, 126, "239", true},  {6, 8, 126, "240", false},
        {4, 4, 125, "0", false},
    };
    for (const Case& c : cases) {
        Song song;
        song.songinfo.meter_beats = c.beats;
        song.songinfo.meter_unit = c.unit;
        // The meter is held both in songinfo and in the meter map, so a test must set the two
        // alike.
        song.metermap.reset(c.beats, c.unit);
        ControlsDialog dialog(song);
        RecordingPresenter presenter;
        Robot r(dialog.open(nullptr, presenter));
        ASSERT_TRUE(r.active());
        r.type(c.field, c.typed);
        r.click_button(1);
        EXPECT_EQ(presenter.boxes.empty(), c.accepted)
            << c.beats << "/" << c.unit << " " << c.typed;
        EXPECT_EQ(r.open(), !c.accepted);
        // A refused entry leaves the dialog open, so it is cancelled before the next row.
        if (r.open()) r.click_button(2);
    }
}

TEST(ControlsDialog, TimesShowAsBarBeatTickAndOkStoresThemAsTicks) {
    Song song;
    song.songinfo.meter_beats = 3;
    song.songinfo.meter_unit = 4;
    song.metermap.reset(3, 4);
    song.songinfo.start_time = 1440 + 480 + 5; // 2:2:5
    song.songinfo.stop_time = 10 * 1440;       // 11:1:0
    song.songinfo.send_programs = 0;
    ControlsDialog dialog(song);
    // The region fills the punch fields when the dialog opens. A 3/4 bar is 1440 ticks, so it
    // shows as 2:1:0 to 4:3:0.
    dialog.set_region(TimeRange{1440, 3 * 1440 + 960});
    RecordingPresenter presenter;
    Robot r(dialog.open(nullptr, presenter));
    ASSERT_TRUE(r.active());
    struct Shown {
        int id;
        const char* text;
    };
    // Ids do not follow the order of the fields: 116 is the tick of the punch-in time and 115 that
    // of the punch-out time.
    const Shown shown[] = {{124, "2"}, {125, "2"}, {126, "5"}, {127, "11"}, {128, "1"}, {129, "0"},
                           {108, "2"}, {109, "1"}, {116, "0"}, {113, "4"},  {114, "3"}, {115, "0"}};
    for (const Shown& s : shown) EXPECT_EQ(r.edit(s.id)->text(), s.text) << s.id;
    EXPECT_TRUE(r.check(105)->isChecked());
    EXPECT_FALSE(r.check(580)->isChecked());
    r.type(124, "3");
    r.type(126, "479");
    r.click(r.check(117));
    r.click(r.check(580));
    r.click(r.check(107));
    r.type(115, "10");
    r.click_button(1);
    EXPECT_TRUE(presenter.boxes.empty());
    // Only bar and tick were retyped, so 2:2:5 becomes 3:2:479, which is 2880 + 480 + 479 = 3839
    // ticks.
    EXPECT_EQ(song.songinfo.start_time, 2u * 1440 + 480 + 479);
    EXPECT_EQ(song.songinfo.start_enable, 1);
    EXPECT_EQ(song.songinfo.stop_time, 10u * 1440);
    EXPECT_EQ(song.songinfo.send_programs, 1);
    EXPECT_EQ(song.songinfo.punch_enable, 1);
    // Punch-in was not typed: OK stores the region's start as shown.
    EXPECT_EQ(song.songinfo.punch_in, 1440u);
    EXPECT_EQ(song.songinfo.punch_out, 3u * 1440 + 960 + 10);
    EXPECT_TRUE(song.changed);
}

TEST(ControlsDialog, WithoutARegionPunchTimesShowTheStartOfTheSong) {
    Song song;
    song.songinfo.punch_in = 5000;
    ControlsDialog dialog(song);
    RecordingPresenter presenter;
    Robot r(dialog.open(nullptr, presenter));
    ASSERT_TRUE(r.active());
    // The stored 5000 is not shown. Without a region both times read 1:1:0, and Cancel keeps the
    // stored value.
    for (int id : {108, 113}) EXPECT_EQ(r.edit(id)->text(), "1") << id;
    for (int id : {109, 114}) EXPECT_EQ(r.edit(id)->text(), "1") << id;
    for (int id : {116, 115}) EXPECT_EQ(r.edit(id)->text(), "0") << id;
    r.click_button(2);
    EXPECT_EQ(song.songinfo.punch_in, 5000u);
}

TEST(OptionsToggles, MidiEchoInvertsTheManagersFlag) {
    struct Case {
        int32_t reading;
        uint16_t now;
    };
    // Any reading other than 0 counts as on, so 5 turns to 0 and not to 4 as flipping its lowest
    // bit would give.
    for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{5, 0}}) {
        Song song;
        FakeManager manager;
        manager.values[MS_THRU] = c.reading;
        EXPECT_EQ(toggle_midi_echo(song, manager), c.now) << c.reading;
        EXPECT_EQ(song.songinfo.echo, c.now);
        EXPECT_EQ(manager.written(MS_THRU), c.now);
        EXPECT_EQ(midi_echo_checked(manager), c.now != 0);
    }
}

TEST(OptionsToggles, OverdubInvertsTheSongSetting) {
    Song song;
    // A new song starts with overdub on, so the first toggle returns 0 and the second brings it
    // back to 1.
    ASSERT_TRUE(overdub_checked(song));
    EXPECT_EQ(toggle_overdub(song), 0);
    EXPECT_FALSE(overdub_checked(song));
    EXPECT_TRUE(song.changed);
    EXPECT_EQ(toggle_overdub(song), 1);
    EXPECT_EQ(song.songinfo.overdub, 1);
}

} // namespace

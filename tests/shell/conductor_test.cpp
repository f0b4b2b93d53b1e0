// The Conductor menu from the window: the meter-map dialog and its entry dialogs, the tempo
// dialog and its ramps heard through the manager under the test clock, Tap Tempo and Kill
// Tempo Map, and the conductor handed to the manager after every change.
#include "dialogs/meter_map_dialog.h"
#include "dialogs/tempo_dialog.h"
#include "files/songfile.h"
#include "modal_script.h"
#include "model/conductor_ops.h"
#include "shell_fixture.h"
#include "transport/transport_bar.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <midiplx/core.h>
#include <midiplx/types.h>

namespace virella::test {
namespace {

// A repeat timer that never fires: start and stop do nothing. A press on a transport field then
// counts once, however long the test run takes, so the tests can expect exact ticks and tempos.
class StillTimer : public RepeatTimer {
  public:
    void start(int) override {}
    void stop() override {}
};

class ConductorTest : public ShellTest {
  protected:
    const Song& song() { return frame_->document().song(); }
    // Filters the conductor by kind and keeps its stored order, as (time in ticks, value) pairs.
    // Tests compare the result with literal lists, so a change of order fails them just as a wrong
    // value does.
    std::vector<std::pair<uint32_t, uint16_t>> entries(uint8_t kind) {
        std::vector<std::pair<uint32_t, uint16_t>> out;
        for (const ConductorEvent& e : song().conductor.entries())
            if (e.kind == kind) out.push_back({e.time, e.value});
        return out;
    }
    // The meter-map dialog's steps: act on it, and on the entry dialogs its buttons open.
    static ModalScript::Act press(int id) {
        return [id](QDialog& d) { click_button(d, id); };
    }
    // Both arguments are captured by value because the closure outlives this call. The row is made
    // current before the click, since the Edit and Delete steps work on the current row.
    static ModalScript::Act select_row(int row, int then_press) {
        return [row, then_press](QDialog& d) {
            d.findChild<QListWidget*>("listbox 372")->setCurrentRow(row);
            click_button(d, then_press);
        };
    }
    // An empty bar leaves edit 131 alone, which the steps on the "METER" dialog use because they
    // change a meter in place. The unit is chosen by radio button id: 377 with 3 beats gives 3/4.
    static ModalScript::Act meter_entry(const QString& bar, const QString& beats, int unit_id) {
        return [=](QDialog& d) {
            if (!bar.isEmpty()) set_edit(d, 131, bar);
            set_edit(d, 132, beats);
            set_checked(d, QStringLiteral("radio %1").arg(unit_id), true);
            click_button(d, 1);
        };
    }
    // Clicks the middle of the bars field, one bar forward per click. The factory discards the
    // callback it is given, and the short run after each click lets its effect reach the song
    // before the next one.
    void click_bars(int times) {
        TransportBar& bar = *frame_->transport();
        bar.set_repeat_timer_factory(
            [](std::function<void()>) { return std::make_unique<StillTimer>(); });
        const QPoint at = bar.field_rect(TransportField::bars).center();
        for (int i = 0; i < times; ++i) {
            QTest::mousePress(&bar, Qt::LeftButton, {}, at);
            QTest::mouseRelease(&bar, Qt::LeftButton, {}, at);
            run_ms(5);
        }
    }
    // Compares addresses, not contents: the manager must hold the very buffer the song's conductor
    // uses, and the song must also be marked as owning the tempo map. An equal copy would not
    // pass.
    bool manager_has_the_map() {
        return link_->manager().tempo_map() ==
                   reinterpret_cast<const RINGBUF*>(song().conductor.buffer()) &&
               song().tempo_map_owned;
    }
};

TEST_F(ConductorTest, AMeterEnteredInTheMeterMapMovesTheTransportsBarLines) {
    ASSERT_TRUE(start(QString::fromStdString(write_song("tune.sng", 40))));
    click_bars(2);
    EXPECT_EQ(song().song_position, 3840u); // two bars of 4/4
    frame_->transport()->command(802);      // back to the start
    run_ms(5);
    // The script is filled before the command is issued, because the dialogs open and close within
    // that call; script.done() right after it proves that no step was left over.
    ModalScript script;
    script.then("METERMAP", press(MeterMapDialog::id_add))
        .then("METERMAPEDIT", meter_entry("2", "3", 377)) // 3/4 from bar 2
        .then("METERMAP", [](QDialog& d) {
            auto* list = d.findChild<QListWidget*>("listbox 372");
            ASSERT_EQ(list->count(), 2);
            EXPECT_EQ(list->item(0)->text(), "1   \t4/4");
            EXPECT_EQ(list->item(1)->text(), "2   \t3/4");
            click_button(d, 1);
        });
    ASSERT_TRUE(frame_->command(402));
    ASSERT_TRUE(script.done()) << script.waiting().toStdString();
    // A 4/4 bar is 4 x 480 = 1920 ticks, so bar 2, where 3/4 begins, starts at 1920.
    EXPECT_EQ(entries(kBeats), (std::vector<std::pair<uint32_t, uint16_t>>{{0, 4}, {1920, 3}}));
    EXPECT_TRUE(frame_->document().changed());
    click_bars(2);
    // The first click crosses the 4/4 bar (1920 ticks) and the second the new 3/4 bar (3 x 480 =
    // 1440), which gives 3360, the start of bar 3.
    EXPECT_EQ(song().song_position, 1920u + 1440u);
    EXPECT_EQ(frame_->transport()->position_text().trimmed(), "3:01:000");
    EXPECT_TRUE(manager_has_the_map());
}

TEST_F(ConductorTest, EveryChangeInTheMeterMapMarksTheSongHoweverTheDialogCloses) {
    // One way of changing the meter map, run on a fresh song. Each case leaves the dialog with
    // Escape, so the change has to be in force before the dialog closes.
    struct Case {
        const char* what;
        std::vector<std::pair<QString, ModalScript::Act>> steps; // before the closing Escape
        uint16_t meters;                                         // map entries afterwards
    };
    // Every case begins with two meters, the opening one and 6/8 at bar 9. Add therefore ends with
    // three, the two edits keep two, Delete removes the later one, and New leaves a single meter.
    const Case cases[] = {
        {"Add", {{"METERMAP", press(12)}, {"METERMAPEDIT", meter_entry("5", "3", 377)}}, 3},
        {"Edit a later meter",
         {{"METERMAP", select_row(1, 10)}, {"METER", meter_entry("", "7", 378)}},
         2},
        {"Edit the first meter",
         {{"METERMAP", select_row(0, 10)}, {"METER", meter_entry("", "3", 377)}},
         2},
        {"Delete", {{"METERMAP", select_row(1, 9)}}, 1},
        {"New", {{"METERMAP", press(13)}}, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(start());
        frame_->document().apply({touch_conductor, {}, 0, UINT32_MAX, "", true},
                                 [](Song& s) { return add_meter(s, 9, 6, 8) == Msg::none; });
        // Adding the 6/8 meter has itself changed the document. Marking it saved here means that
        // changed() can later be true only through the dialog.
        frame_->document().mark_saved("");
        // Another program took the map: the change hands it back.
        link_->SETMIDITEMPOMAP(frame_->engine().sequencer_client(), nullptr);
        ModalScript script;
        for (const auto& [name, act] : c.steps) script.then(name, act);
        script.then("METERMAP", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
        ASSERT_TRUE(frame_->command(402)) << c.what;
        ASSERT_TRUE(script.done()) << c.what << ": " << script.waiting().toStdString();
        EXPECT_TRUE(frame_->document().changed()) << c.what;
        EXPECT_EQ(song().metermap.count, c.meters) << c.what;
        // The conductor agrees with the map: one pair per meter, at its bar's start.
        const auto beats = entries(kBeats);
        // Stops the test on a wrong count, so that the loop below does not index past the meter
        // entries.
        ASSERT_EQ(beats.size(), c.meters) << c.what;
        // Start ticks depend on the meters before them. Bar 9 begins at 8 x 1920 = 15360 in plain
        // 4/4, at 8 x 1440 = 11520 once the first meter is 3/4, and at 7680 + 4 x 1440 = 13440
        // when 3/4 is added at bar 5.
        for (size_t i = 0; i < beats.size(); ++i)
            EXPECT_EQ(beats[i].first,
                      bar_start(song().metermap, 480, song().metermap.entries[i].bar))
                << c.what << " " << i;
        EXPECT_TRUE(manager_has_the_map()) << c.what;
        // The framework sets the fixture up once per test, not per case, so the loop renews it by
        // hand. SetUp comes last to leave a live fixture for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(ConductorTest, TheMeterMapsRefusalsShowTheirMessages) {
    ASSERT_TRUE(start());
    frame_->document().apply({touch_conductor, {}, 0, UINT32_MAX, "", true},
                             [](Song& s) { return add_meter(s, 5, 3, 4) == Msg::none; });
    // The beep count is a running total, so the test compares against its value before the dialog
    // opens.
    const int beeps = frame_->beeps();
    ModalScript script;
    script.then("METERMAP", press(12))
        .then("METERMAPEDIT", meter_entry("5", "2", 377)) // bar 5 has a meter
        .then("METERMAP", select_row(0, 9))               // the first line cannot go
        .then("METERMAP", press(1));
    ASSERT_TRUE(frame_->command(402));
    ASSERT_TRUE(script.done()) << script.waiting().toStdString();
    // Two refusals, two kinds of answer: exactly one message and exactly one beep are expected,
    // and the map keeps its two meters.
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].text, "That bar has been defined.");
    EXPECT_EQ(frame_->beeps(), beeps + 1);
    EXPECT_EQ(song().metermap.count, 2);
}

TEST_F(ConductorTest, ARampSetInTheTempoDialogIsWhatTheManagerPlays) {
    ASSERT_TRUE(start(QString::fromStdString(write_song("tune.sng", 48))));
    // A second tempo point at tick 9600 gives the ramp an end. The dialog then sets its start to
    // 100.
    frame_->document().apply({touch_conductor, {}, 0, UINT32_MAX, "", true},
                             [](Song& s) { return s.conductor.insert(9600, kTempo, 120); });
    ASSERT_TRUE(frame_->command(400));
    // Unlike the meter map, this dialog is still open when the command returns, so the test finds
    // it by name and works on it directly.
    auto* dialog = frame_->findChild<TempoDialog*>("TEMPO");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), " Tempo");
    frame_->update_menu_state();
    EXPECT_TRUE(frame_->action(400)->isChecked());
    dialog->edit()->setText("100");
    QTest::mouseClick(dialog->findChild<QWidget*>("button 1"), Qt::LeftButton);
    EXPECT_EQ(song().songinfo.tempo, 100);
    // The ramp's ends are tempo points of their own kind, so the steps hold only the values
    // between them: from 100 to 120 they run from 101 to 119.
    const auto steps = entries(kTempoStep);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().second, 101);
    EXPECT_EQ(steps.back().second, 119);
    EXPECT_TRUE(manager_has_the_map());

    // Played, the manager's tempo at each moment is the last entry at or before its tick.
    ASSERT_TRUE(frame_->command(150));
    uint16_t last_heard = 0;
    // The last moment lies past the point at 9600, where the ramp is over and the tempo must be
    // the full 120.
    for (uint32_t at : {1000u, 3000u, 5000u, 7000u, 9000u, 9700u}) {
        ASSERT_TRUE(run_until([&] { return uint32_t(link_->INFOMIDI(MS_TICKTIME)) >= at; })) << at;
        // The clock may already have run past the requested tick, so the tick is read again and
        // the expected tempo is worked out for that reading.
        const uint32_t tick = uint32_t(link_->INFOMIDI(MS_TICKTIME));
        const uint16_t heard = uint16_t(link_->INFOMIDI(MS_BPM));
        uint16_t due = 0;
        // There is no early exit: the last matching entry wins, which relies on the entries being
        // in time order.
        for (const ConductorEvent& e : song().conductor.entries())
            if ((e.kind == kTempo || e.kind == kTempoStep) && e.time <= tick) due = e.value;
        EXPECT_EQ(heard, due) << "tick " << tick;
        // The ramp only rises, so a reading lower than the one before would mean that the manager
        // had gone back to an earlier entry.
        EXPECT_GE(heard, last_heard);
        last_heard = heard;
    }
    EXPECT_EQ(last_heard, 120);
    frame_->command(152);
    run_ms(20);
    // A tempo outside the limits beeps and changes nothing; Close applies the edit's tempo.
    const int beeps = frame_->beeps();
    const uint16_t tempo = song().songinfo.tempo; // where playback left it
    dialog->edit()->setText("999");
    QTest::mouseClick(dialog->findChild<QWidget*>("button 1"), Qt::LeftButton);
    EXPECT_EQ(frame_->beeps(), beeps + 1);
    EXPECT_EQ(song().songinfo.tempo, tempo);
    dialog->edit()->setText("90");
    QTest::mouseClick(dialog->findChild<QWidget*>("button 2"), Qt::LeftButton);
    EXPECT_EQ(song().songinfo.tempo, 90);
    EXPECT_EQ(link_->INFOMIDI(MS_BPM), 90);
    // The pointer turns null when the dialog is destroyed. Qt holds deferred deletions back until
    // control returns to a suitable event loop, so the wait delivers them itself; otherwise the
    // dialog could outlive the check of the menu mark.
    QPointer<TempoDialog> gone(dialog);
    ASSERT_TRUE(run_until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull();
    }));
    frame_->update_menu_state();
    EXPECT_FALSE(frame_->action(400)->isChecked());
}

TEST_F(ConductorTest, TheTempoDialogFollowsTheTransportsTempoAndItsScrollBarSetsIt) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(frame_->command(400));
    auto* dialog = frame_->findChild<TempoDialog*>("TEMPO");
    ASSERT_NE(dialog, nullptr);
    TransportBar& bar = *frame_->transport();
    bar.set_repeat_timer_factory(
        [](std::function<void()>) { return std::make_unique<StillTimer>(); });
    const uint16_t before = song().songinfo.tempo;
    const QPoint at = bar.field_rect(TransportField::tempo).center();
    QTest::mousePress(&bar, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, at);
    run_ms(5);
    // One click raises the tempo by one, and the open dialog's edit and scroll bar must show it
    // without being reopened.
    ASSERT_EQ(song().songinfo.tempo, before + 1);
    EXPECT_EQ(dialog->edit()->text().toInt(), before + 1);
    EXPECT_EQ(dialog->scroll()->value(), before + 1);
    struct Case {
        QAbstractSlider::SliderAction action;
        int step;
    } cases[] = {{QAbstractSlider::SliderSingleStepAdd, 1},
                 {QAbstractSlider::SliderPageStepAdd, 10},
                 {QAbstractSlider::SliderSingleStepSub, -1},
                 {QAbstractSlider::SliderPageStepSub, -10}};
    // The steps cancel out (+1, +10, -1, -10). Each is measured from the tempo just before it and
    // must reach the song, the manager, the conductor and the dialog's edit.
    for (const Case& c : cases) {
        const uint16_t tempo = song().songinfo.tempo;
        dialog->scroll()->triggerAction(c.action);
        run_ms(5);
        EXPECT_EQ(song().songinfo.tempo, tempo + c.step) << c.action;
        EXPECT_EQ(link_->INFOMIDI(MS_BPM), tempo + c.step) << c.action;
        EXPECT_EQ(song().conductor.first_tempo(), tempo + c.step) << c.action;
        EXPECT_EQ(dialog->edit()->text().toInt(), tempo + c.step) << c.action;
    }
    EXPECT_TRUE(frame_->document().changed());
}

// A tap track of quarter notes every 600 ticks at tempo 100, and a track played along.
std::string tap_song_file(ShellTest& t, const std::string& path, bool taps) {
    Song s;
    s.songinfo.tempo = 100;
    set_tempo_at_zero(s, 100);
    std::vector<Event> tap;
    // With taps false the loop never runs and track 0 holds only its end mark. Otherwise notes
    // start at 0, 600, 1200 and 1800, each 10 ticks long.
    for (int i = 0; taps && i < 4; ++i) {
        tap.push_back({0x99, uint32_t(i) * 600, 37, 100, 0});
        tap.push_back({0x89, uint32_t(i) * 600 + 10, 37, 0, 0});
    }
    tap.push_back({DATA_END, 2400, 0, 0, 0});
    replace_track_events(s, 0, tap);
    // Event times are absolute ticks. The tests look at index 2, the second note's start at 600,
    // to see whether the track was moved to the new grid.
    replace_track_events(s, 1,
                         {{0x90, 0, 60, 90, 0},
                          {0x80, 300, 60, 0, 0},
                          {0x90, 600, 62, 80, 0},
                          {0x80, 1200, 62, 0, 0},
                          {DATA_END, 1920, 0, 0, 0}});
    (void)t;
    EXPECT_TRUE(write_song_file(s, path).ok);
    return path;
}

TEST_F(ConductorTest, TapTempoFitsTheTempoFromTheTappedNotes) {
    ASSERT_TRUE(start(QString::fromStdString(tap_song_file(*this, path("tap.sng"), true))));
    ModalScript script;
    script.then("TAP", [](QDialog& d) {
        // Each tap is declared to be one quarter note, so the 600 ticks between taps must become
        // one beat of 480.
        set_edit(d, 132, "1");
        set_checked(d, "radio 377", true);
        click_button(d, 1);
    });
    ASSERT_TRUE(frame_->command(404));
    ASSERT_TRUE(script.done());
    EXPECT_TRUE(presenter_.shown.empty());
    // The music keeps its real speed: 600 ticks at tempo 100 last 0.75 seconds, and so does one
    // beat of 480 ticks at tempo 80.
    EXPECT_EQ(song().conductor.first_tempo(), 80); // 100 x 480 / 600
    // The played-along note at 600 now falls on the second beat of the grid.
    EXPECT_EQ(song().patinfo[1].events[2].time, 480u);
    EXPECT_TRUE(frame_->document().changed());
    EXPECT_TRUE(manager_has_the_map());
}

TEST_F(ConductorTest, TapTempoWithoutNotesShowsMessage49AndChangesNothing) {
    ASSERT_TRUE(start(QString::fromStdString(tap_song_file(*this, path("tap.sng"), false))));
    ModalScript script;
    script.then("TAP", [](QDialog& d) { click_button(d, 1); });
    ASSERT_TRUE(frame_->command(404));
    ASSERT_TRUE(script.done());
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].text, "No notes available for determining tempo.");
    EXPECT_EQ(song().conductor.first_tempo(), 100);
    EXPECT_EQ(song().patinfo[1].events[2].time, 600u);
    EXPECT_FALSE(frame_->document().changed());
}

TEST_F(ConductorTest, KillTempoMapAsksMessage70AndKeepsTheFirstTempo) {
    struct Case {
        int answer;
        // Zero is not a count here; it means that the number must equal the one taken before the
        // command, as it does when the answer is no.
        size_t tempos; // tempo points and steps afterwards
    } cases[] = {{answer_no, 0}, {answer_yes, 1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(start());
        frame_->document().apply({touch_conductor, {}, 0, UINT32_MAX, "", true}, [](Song& s) {
            set_tempo_at_zero(s, 100);
            s.conductor.insert(4000, kTempo, 150);
            // Fills in the steps between 100 and 150, so that the command has both later points
            // and ramp steps to erase.
            regenerate_tempo_ramps(s.conductor, 480);
            return add_meter(s, 3, 3, 4) == Msg::none;
        });
        frame_->document().mark_saved("");
        const size_t before = entries(kTempo).size() + entries(kTempoStep).size();
        presenter_.shown.clear();
        // The answer is queued before the command, which asks its question and acts on the reply
        // before it returns.
        presenter_.answers = {c.answer};
        ASSERT_TRUE(frame_->command(405));
        ASSERT_EQ(presenter_.shown.size(), 1u);
        EXPECT_EQ(presenter_.shown[0].text,
                  "Warning, this command will erase all tempo change events. Do you wish to "
                  "continue?");
        EXPECT_EQ(presenter_.shown[0].buttons, MessageButtons::yes_no);
        const size_t after = entries(kTempo).size() + entries(kTempoStep).size();
        EXPECT_EQ(after, c.tempos ? c.tempos : before);
        EXPECT_EQ(song().conductor.first_tempo(), 100);
        // Both meters must survive either answer: the command erases tempo entries, not the beats
        // that share the conductor with them.
        EXPECT_EQ(entries(kBeats).size(), 2u);
        EXPECT_EQ(frame_->document().changed(), c.answer == answer_yes);
        TearDown();
        SetUp();
    }
}

} // namespace
} // namespace virella::test

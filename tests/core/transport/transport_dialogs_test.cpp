// The SMPTE Display, Time and Position dialogs opened from their commands and answered by
// clicks, and the Goto moves they make.
#include "bar_fixture.h"

#include "dialogs/message_presenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>

namespace virella::test {
namespace {

// Opens the dialogs through the bar's commands, fills them in by widget name, closes them with a
// mouse click and then looks at what reached the host. Message boxes go to a presenter that stores
// the text and answers OK at once, so a refused entry does not hold up the test. Controls are
// found by names made of a kind and an id, such as "edit 102"; button 1 accepts a dialog and
// button 2 cancels it.
class RecordingPresenter : public MessagePresenter {
  public:
    int show(QWidget*, const QString& text, const QString&, MessageButtons, MessageIcon) override {
        texts.push_back(text);
        return answer_ok;
    }
    std::vector<QString> texts;
};

// Puts the recording presenter into the bar after the base fixture has built it; the order in
// SetUp matters because bar does not exist earlier.
class DialogTest : public BarTest {
  protected:
    void SetUp() override {
        BarTest::SetUp();
        bar->set_presenter(&presenter);
    }
    // The dialog a command opened, once it is shown.
    QDialog* dialog(const char* name) {
        QDialog* found = nullptr;
        // Visibility is checked along with the name, since a dialog closed earlier in the test can
        // still be among the top-level widgets under the same name.
        wait_until([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String(name) && w->isVisible())
                    found = qobject_cast<QDialog*>(w);
            return found != nullptr;
        });
        // Stays null if no such dialog was shown, so the tests assert on it before they use it.
        return found;
    }
    // A missing control fails the test but does not end it, so the helpers below check for null
    // before they act.
    template <class W> W* control(QDialog* d, const QString& name) {
        W* w = d->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    void click_radio(QDialog* d, int id) {
        auto* r = control<QAbstractButton>(d, QStringLiteral("radio %1").arg(id));
        // Clicks near the left edge at half height, where a radio button has its indicator; the
        // middle of a wide one may lie beyond its label and take no click.
        if (r) QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
    }
    void press(QDialog* d, int button) {
        auto* b = control<QAbstractButton>(d, QStringLiteral("button %1").arg(button));
        if (b) QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    void close_with(QDialog* d, int button) {
        // The dialog may delete itself on closing. The guard turns null then, so both a deleted
        // and a hidden dialog count as closed; the caller's pointer must not be used afterwards.
        QPointer<QDialog> guard(d);
        press(d, button);
        EXPECT_TRUE(wait_until([&] { return guard.isNull() || !guard->isVisible(); }));
    }
    void type(QDialog* d, int id, const char* text) {
        auto* e = control<QLineEdit>(d, QStringLiteral("edit %1").arg(id));
        if (!e) return;
        // Empties the field first, so the text replaces the old value instead of being added to
        // it.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, QString::fromLatin1(text));
    }

    RecordingPresenter presenter;
};

// Makes the same two choices twice, so the button that closes the dialog is the one difference
// between settings kept and settings taken.
TEST_F(DialogTest, SmpteCancelKeepsTheSettingsAndOkTakesThem) {
    at(960 + 48); // 1 s and 1.5 frames at 30, 1.25 at 25
    ASSERT_TRUE(bar->command(cmd_smpte_display));
    QDialog* d = dialog("SMPTE");
    ASSERT_NE(d, nullptr);
    click_radio(d, id_fps25);
    click_radio(d, id_absolute);
    close_with(d, 2);
    EXPECT_EQ(bar->smpte_display(), (SmpteDisplay{30, false}));
    EXPECT_EQ(bar->smpte_text(), "00:00:01:01");

    bar->command(cmd_smpte_display);
    d = dialog("SMPTE");
    ASSERT_NE(d, nullptr);
    click_radio(d, id_fps25);
    click_radio(d, id_absolute);
    close_with(d, 1);
    EXPECT_EQ(bar->smpte_display(), (SmpteDisplay{25, true}));
    EXPECT_EQ(bar->smpte_text(), "00:00:01:01");
    // Tells the two rates apart: 38 ticks past the second are 0.99 of a frame at 25, which shows
    // 00, but 1.19 frames at 30, which would show 01.
    at(960 + 38);
    EXPECT_EQ(bar->smpte_text(), "00:00:01:00");

    // The dialog opens on the settings in force.
    bar->command(cmd_smpte_display);
    d = dialog("SMPTE");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(control<QAbstractButton>(d, "radio 102")->isChecked());
    EXPECT_TRUE(control<QAbstractButton>(d, "radio 106")->isChecked());
    close_with(d, 2);
}

// A time as hours, minutes, seconds and frames, the rate its frames are counted at, and the
// milliseconds the host must be sent.
struct TimeCase {
    int fps;
    Smpte time;
    uint32_t ms;
};

TEST_F(BarTest, GotoTimeMultipliesBeforeItDivides) {
    // Dividing first would lose part of a millisecond per frame. For 29 frames at 30, 29 * 1000 /
    // 30 gives 966, while 1000 / 30 rounded to 33 and then multiplied gives 957. Likewise 23
    // frames at 24 must give 958.
    const TimeCase cases[] = {
        {30, {1, 0, 0, 0}, 3600000},      {24, {1, 0, 0, 0}, 3600000}, {30, {0, 0, 1, 29}, 1966},
        {24, {23, 59, 59, 23}, 86399958}, {25, {0, 0, 0, 1}, 40},
    };
    for (const auto& c : cases) {
        bar->set_smpte_display(SmpteDisplay{c.fps, false});
        host.msec_sent.clear();
        host.clock = ClockState::running; // allowed while running
        bar->goto_time(c.time);
        ASSERT_EQ(host.msec_sent.size(), 1u);
        EXPECT_EQ(host.msec_sent[0], c.ms) << c.fps;
    }
}

TEST_F(DialogTest, TimeDialogLimitsFramesToTheRateAndIsRemembered) {
    bar->set_smpte_display(SmpteDisplay{25, false});
    bar->command(cmd_goto_time);
    QDialog* d = dialog("TIME");
    ASSERT_NE(d, nullptr);
    type(d, id_minutes, "2");
    type(d, id_frames, "25"); // one past the last frame at 25
    // Uses press() and not close_with(), because the dialog must stay open after the refusal with
    // its other entries kept.
    press(d, 1);
    EXPECT_TRUE(d->isVisible());
    ASSERT_EQ(presenter.texts.size(), 1u);
    EXPECT_EQ(presenter.texts[0], dialog_message_text(msg_out_of_range));
    EXPECT_TRUE(host.msec_sent.empty());
    type(d, id_frames, "24");
    close_with(d, 1);
    // Two minutes are 120000 ms and 24 frames at 25 are 960 ms. The minutes typed before the
    // refusal still count.
    EXPECT_EQ(host.msec_sent, std::vector<uint32_t>{120960});

    bar->command(cmd_goto_time);
    d = dialog("TIME");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(control<QLineEdit>(d, "edit 102")->text(), "2");
    EXPECT_EQ(control<QLineEdit>(d, "edit 104")->text(), "24");
    close_with(d, 2);
    EXPECT_EQ(host.msec_sent.size(), 1u);
}

TEST_F(DialogTest, PositionDialogSendsThePositionAndRefusesBeatsPastTheBarsMeter) {
    // 4/4 to bar 4, 2/4 from bar 5.
    host.map.entries[1] = MeterEntry{5, 2, 4};
    // The map reads the second entry only once the count covers it.
    host.map.count = 2;
    // Bar 3 beat 2 is two bars of 1920 plus 480 and 10, tick 4330. Bar 6 starts after four bars of
    // 1920 and one 2/4 bar of 960, and its second beat adds 480: tick 9120. Beat 3 does not exist
    // there, although the song's opening meter would allow it.
    const std::tuple<const char*, const char*, const char*, std::optional<uint32_t>> cases[] = {
        {"3", "2", "10", 2 * 1920 + 480 + 10},
        {"6", "2", "0", 4 * 1920 + 960 + 480},
        {"6", "3", "0", std::nullopt},
    };
    for (const auto& [bar_text, beat, tick, sent] : cases) {
        host.log.clear();
        presenter.texts.clear();
        bar->command(cmd_goto_position);
        QDialog* d = dialog("POSITION");
        ASSERT_NE(d, nullptr);
        type(d, id_bar, bar_text);
        type(d, id_beat, beat);
        type(d, id_tick, tick);
        // This dialog closes even when the position is refused; the message comes without it
        // staying open, unlike the time dialog's frame check.
        close_with(d, 1);
        if (sent) {
            EXPECT_EQ(host.log, std::vector<std::string>{"send_position " + std::to_string(*sent)});
        } else {
            EXPECT_TRUE(host.log.empty());
            EXPECT_EQ(presenter.texts, std::vector<QString>{dialog_message_text(msg_out_of_range)});
        }
    }
}

} // namespace
} // namespace virella::test

// The System Exclusive Editor driven as a person does: typing into cells, scrolling, Trim, the
// time fields, Send, OK, Cancel and the title bar's close.
#include "fake_host.h"

#include <QScrollBar>

namespace virella::test {
namespace {

// Drives the editor with keys, the scroll bar and numbered buttons, and checks both the data and
// what the widgets show. Cell k stands for the byte at first_offset() + k, so the scroll position
// decides which byte a key or a Trim reaches. Edits stay in the dialog until OK, or Yes to "Save
// Changes?", passes them to the fake host, which records commits, sent messages, questions and
// beeps. The helper writes a byte as two lower-case digits, the form a cell shows when it is not
// being typed in.
QString hex(uint8_t v) {
    return QString::asprintf("%02x", v);
}

// Cells past the end must be blank rather than 00: with 20 bytes, cells 0 to 19 are filled and
// cell 20 is empty. The eight row labels are there even when there are no data.
TEST(SysexDialog, TheGridShowsTheBytesTheirOffsetsAndTheLength) {
    const struct {
        size_t length;
        const char* label;
    } cases[] = {
        {0, "00000 Hex (0 Dec)"},
        {20, "00014 Hex (20 Dec)"},
        {300, "0012c Hex (300 Dec)"},
        {0x1234, "01234 Hex (4660 Dec)"},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = pattern(c.length, 5);
        DialogUnderTest d(bytes);
        EXPECT_EQ(d.dialog->objectName(), "SYSEXEDIT");
        EXPECT_EQ(d.dialog->windowTitle(), "System Exclusive Editor");
        EXPECT_EQ(d.label(400), c.label);
        for (int k = 0; k < SysexDialog::kCells; ++k)
            ASSERT_EQ(d.cell(k)->text(), size_t(k) < c.length ? hex(bytes[size_t(k)]) : "")
                << c.length << " bytes, cell " << k;
        for (int r = 0; r < 8; ++r) EXPECT_EQ(d.label(300 + r), QString::asprintf("%05X", r * 16));
    }
}

TEST(SysexDialog, TypingJustPastTheEndLengthensByOneByte) {
    DialogUnderTest d(pattern(20));
    // One digit is already a whole value, so the byte 05 is appended at the first key, before a
    // second digit comes.
    d.type(20, "5");
    EXPECT_EQ(d.dialog->data().length(), 21u);
    EXPECT_EQ(d.label(400), "00015 Hex (21 Dec)");
    // Goes on typing in the same cell: 5 followed by a gives 5a, and the byte added by the first
    // digit is changed instead of a second one being appended.
    QTest::keyClicks(d.cell(20), "a");
    EXPECT_EQ(d.dialog->data().at(20), 0x5a);
    EXPECT_EQ(d.dialog->data().length(), 21u);
    EXPECT_EQ(d.cell(21)->text(), "");
    // Overwriting inside the data keeps the length.
    d.type(5, "7f");
    EXPECT_EQ(d.dialog->data().at(5), 0x7f);
    EXPECT_EQ(d.dialog->data().length(), 21u);
    // Further on: the bytes between become zeros and show.
    d.type(25, "1");
    // The data had 21 bytes, so offsets 21 to 24 are filled with zeros and the typed byte lands at
    // 25, which makes 26.
    EXPECT_EQ(d.dialog->data().length(), 26u);
    EXPECT_EQ(d.cell(22)->text(), "00");
    EXPECT_EQ(d.host.beeps, 0);
    EXPECT_TRUE(d.dialog->changed());
}

TEST(SysexDialog, ACellRefusesValuesFrom0x80AndKeepsItsByte) {
    // Each digit takes effect as it is typed. For "80" the 8 is stored as 08, then the 0 would
    // make 80, so it is refused with a beep and 08 stays. A key that is no hexadecimal digit is
    // dropped without a beep.
    const struct {
        int cell;
        const char* keys;
        uint8_t byte; // what the data hold at that offset afterwards
        const char* shown;
        int beeps;
        // Cell 10 is the first one past the ten bytes, so typing there makes the length 11.
        uint32_t length;
    } cases[] = {
        {3, "7f", 0x7f, "7f", 0, 10}, {3, "80", 0x08, "08", 1, 10}, {3, "ff", 0x0f, "0f", 1, 10},
        {3, "g", 3, "03", 0, 10},    // not a hexadecimal digit: never typed
        {10, "9", 0x09, "9", 0, 11}, // the cell typed into shows the typing until left {10, "90",
                                     // 0x09, "09", 1, 11},
    };
    for (const auto& c : cases) {
        DialogUnderTest d(pattern(10));
        d.type(c.cell, c.keys);
        // The cell number serves as the offset because the grid has not been scrolled.
        EXPECT_EQ(d.dialog->data().at(uint32_t(c.cell)), c.byte) << c.keys;
        EXPECT_EQ(d.cell(c.cell)->text(), c.shown) << c.keys;
        EXPECT_EQ(d.host.beeps, c.beeps) << c.keys;
        EXPECT_EQ(d.dialog->data().length(), c.length) << c.keys;
    }
}

TEST(SysexDialog, ScrollingMovesByLinesPagesAndTheThumb) {
    DialogUnderTest d(pattern(300));
    auto* bar = d.dialog->findChild<QScrollBar*>("scrollbar 231");
    ASSERT_TRUE(bar);
    // The bar counts rows of 16 bytes, and its range runs past the data to leave room for adding
    // more: 300 / 16 + 16 = 18 + 16 = 34.
    EXPECT_EQ(bar->maximum(), 300 / 16 + 16);
    // The steps run on one dialog, each from where the last one stopped, so their order matters. A
    // line is 16 bytes and a page 128: 16 + 128 = 144, less 16 is 128, less 128 is 0. The next two
    // steps show that scrolling stops at 0.
    const struct {
        QAbstractSlider::SliderAction action;
        int thumb; // for SliderMove
        uint32_t first;
        const char* row_label;
    } steps[] = {
        {QAbstractSlider::SliderSingleStepAdd, 0, 16, "00010"},
        {QAbstractSlider::SliderPageStepAdd, 0, 144, "00090"},
        {QAbstractSlider::SliderSingleStepSub, 0, 128, "00080"},
        {QAbstractSlider::SliderPageStepSub, 0, 0, "00000"},
        {QAbstractSlider::SliderPageStepSub, 0, 0, "00000"},
        {QAbstractSlider::SliderSingleStepSub, 0, 0, "00000"},
        {QAbstractSlider::SliderMove, 10, 160, "000A0"},
        {QAbstractSlider::SliderToMaximum, 0, 34 * 16, "00220"},
    };
    for (const auto& s : steps) {
        // SliderMove has no position of its own, so the thumb's row is set directly; row 10 is
        // offset 160.
        if (s.action == QAbstractSlider::SliderMove)
            bar->setSliderPosition(s.thumb);
        else
            bar->triggerAction(s.action);
        EXPECT_EQ(d.dialog->first_offset(), s.first) << s.row_label;
        EXPECT_EQ(bar->value(), int(s.first / 16)) << s.row_label;
        EXPECT_EQ(d.label(300), s.row_label);
        // At the bar's maximum the first offset is 544, past the 300 bytes, so there is no byte
        // and the cell must be blank.
        const std::optional<uint8_t> b = d.dialog->data().at(s.first);
        EXPECT_EQ(d.cell(0)->text(), b ? hex(*b) : "") << s.row_label;
    }
}

TEST(SysexDialog, UpAndDownAtTheGridsEdgesScrollALine) {
    DialogUnderTest d(pattern(300));
    // Cell 114 is in the last of the eight rows, so Down has no row to move to and scrolls by 16
    // instead.
    d.focus(7 * 16 + 2);
    QTest::keyClick(d.cell(7 * 16 + 2), Qt::Key_Down);
    EXPECT_EQ(d.dialog->first_offset(), 16u);
    // From the top row Down has a row below it, so the focus moves 16 cells on, from 3 to 19. Up
    // from the top row scrolls back.
    d.focus(3);
    QTest::keyClick(d.cell(3), Qt::Key_Down);
    EXPECT_TRUE(d.cell(19)->hasFocus());
    d.focus(3);
    QTest::keyClick(d.cell(3), Qt::Key_Up);
    EXPECT_EQ(d.dialog->first_offset(), 0u);
    QTest::keyClick(d.cell(3), Qt::Key_PageDown);
    EXPECT_EQ(d.dialog->first_offset(), 128u);
}

TEST(SysexDialog, TrimCutsAtTheLastFocusedCellAndShowsTheTrimmedLength) {
    DialogUnderTest d(pattern(1300, 3));
    auto* bar = d.dialog->findChild<QScrollBar*>("scrollbar 231");
    bar->setSliderPosition(37); // offset 592
    d.focus(8);                 // offset 600
    // Trim keeps the bytes before the chosen cell, so the offset 600 becomes the new length.
    // Blocks hold 512 bytes here, which leaves 600 - 512 = 88 in the second.
    d.click(16);
    EXPECT_EQ(d.dialog->data().length(), 600u);
    EXPECT_EQ(d.label(400), "00258 Hex (600 Dec)");
    ASSERT_EQ(d.dialog->data().blocks().size(), 2u) << "the third block is dropped";
    EXPECT_EQ(d.dialog->data().blocks()[1].size(), 88u);
    // The view stays at offset 592, so cell 7 shows byte 599, the last one kept, and cell 8 is the
    // first blank one.
    EXPECT_EQ(d.cell(7)->text(), hex(pattern(1300, 3)[599]));
    EXPECT_EQ(d.cell(8)->text(), "");
    EXPECT_EQ(bar->maximum(), 600 / 16 + 16);
    EXPECT_TRUE(d.dialog->changed());
    // Nothing past the end to cut: a beep, and nothing changes.
    d.focus(20);
    d.click(16);
    // Cell 20 is offset 612, beyond the 600 bytes that are left.
    EXPECT_EQ(d.dialog->data().length(), 600u);
    EXPECT_EQ(d.host.beeps, 1);
}

// The dialog opens with the focus in the first cell; a Trim then must not cut everything.
TEST(SysexDialog, TrimBeforeAnyCellWasChosenCutsNothing) {
    DialogUnderTest d(pattern(40));
    // Qt's hasFocus is true only in the active window, so the focus check below needs this first.
    ASSERT_TRUE(d.active);
    EXPECT_TRUE(d.cell(0)->hasFocus());
    // Cell 0 has the focus, and cutting at its offset would leave no bytes; the focus given on
    // opening must therefore not count as a choice.
    d.click(16);
    EXPECT_EQ(d.dialog->data().length(), 40u);
    EXPECT_EQ(d.host.beeps, 1);
    EXPECT_FALSE(d.dialog->changed());
}

TEST(SysexDialog, SendGivesTheWholeMessageFromF0ToF7) {
    DialogUnderTest d({0x43, 0x10});
    // The data hold neither F0 nor F7; Send puts them around the bytes. The 4c typed next is sent
    // too, although no OK has committed it.
    d.type(2, "4c");
    d.click(17);
    ASSERT_EQ(d.host.sent.size(), 1u);
    EXPECT_EQ(d.host.sent[0], (std::vector<uint8_t>{0xF0, 0x43, 0x10, 0x4c, 0xF7}));
    EXPECT_EQ(d.host.beeps, 0);
    // A failed send is reported by a beep alone.
    d.host.send_ok = false;
    d.click(17);
    EXPECT_EQ(d.host.beeps, 1);
    EXPECT_TRUE(d.dialog->isVisible()) << "sending does not close the editor";
}

// How the dialog ends, and what reaches the host.
TEST(SysexDialog, OkCommitsAChangeCancelAndNoDoNot) {
    enum class End { ok, cancel, close_yes, close_no, escape };
    const struct {
        const char* what;
        // Whether a byte is typed first. OK without a change still ends as Accepted, but the host
        // gets no commit.
        bool edit;
        End end;
        bool committed;
        bool asked; // "Save Changes?"
        int result;
    } cases[] = {
        {"OK without a change", false, End::ok, false, false, QDialog::Accepted},
        {"OK after a change", true, End::ok, true, false, QDialog::Accepted},
        {"Cancel after a change", true, End::cancel, false, false, QDialog::Rejected},
        {"Escape after a change", true, End::escape, false, false, QDialog::Rejected},
        {"title bar, Yes", true, End::close_yes, true, true, QDialog::Accepted},
        {"title bar, No", true, End::close_no, false, true, QDialog::Rejected},
        {"title bar without a change", false, End::close_yes, false, false, QDialog::Rejected},
    };
    for (const auto& c : cases) {
        DialogUnderTest d(pattern(4), 960);
        // Turns the bytes 0, 1, 2, 3 into 0, 55, 2, 3, the list a commit must carry.
        if (c.edit) d.type(1, "55");
        switch (c.end) {
        case End::ok:
            d.click(1);
            break;
        case End::cancel:
            d.click(2);
            break;
        case End::escape:
            QTest::keyClick(d.dialog.get(), Qt::Key_Escape);
            break;
        case End::close_yes:
        case End::close_no:
            // The answer is queued for the unchanged dialog as well; no question may come there,
            // so it stays unused.
            d.host.messages.answers.push_back(c.end == End::close_yes ? answer_yes : answer_no);
            d.dialog->close();
            break;
        }
        EXPECT_FALSE(d.dialog->isVisible()) << c.what;
        EXPECT_EQ(d.dialog->result(), c.result) << c.what;
        // Must stop the test on a mismatch, since commits[0] is read next.
        ASSERT_EQ(d.host.commits.size(), c.committed ? 1u : 0u) << c.what;
        if (c.committed) {
            EXPECT_EQ(d.host.commits[0].first.bytes(), (std::vector<uint8_t>{0, 0x55, 2, 3}));
            EXPECT_EQ(d.host.commits[0].second, 960u) << c.what;
        }
        const bool asked = !d.host.messages.shown.empty();
        EXPECT_EQ(asked, c.asked) << c.what;
        if (asked) {
            EXPECT_EQ(d.host.messages.shown[0].text, "Save Changes?");
            EXPECT_EQ(d.host.messages.shown[0].buttons, MessageButtons::yes_no);
        }
    }
}

TEST(SysexDialog, ACommitTheHostRefusesKeepsTheDialogOpen) {
    DialogUnderTest d(pattern(4));
    d.type(0, "11");
    // The fake host still records a commit that it refuses, which is why two attempts are counted
    // below.
    d.host.commit_ok = false;
    d.click(1);
    EXPECT_TRUE(d.dialog->isVisible());
    d.host.messages.answers.push_back(answer_yes);
    d.dialog->close();
    EXPECT_TRUE(d.dialog->isVisible()) << "Yes is OK, which was refused again";
    EXPECT_EQ(d.host.commits.size(), 2u);
    // The typed byte outlives both refusals, so the user's work is not lost.
    EXPECT_EQ(d.dialog->data().at(0), 0x11);
}

TEST(SysexDialog, TheTimeFieldsGiveTheEventsTimeWithinTheMeter) {
    // In 3/4 a bar has 3 * 480 = 1440 ticks, against 1920 in 4/4.
    MeterMap three;
    three.reset(3, 4);
    // Bars and beats count from 1 and ticks from 0, so 5:3:100 in 4/4 is 4 * 1920 + 2 * 480 + 100
    // = 8740. Beat 4 is valid in 4/4 but not in 3/4, and tick 480 would already be the next beat.
    // A blank field is refused like a number out of range.
    const struct {
        const MeterMap* meters; // null: 4/4
        const char* bar;
        const char* beat;
        const char* tick;
        std::optional<uint32_t> time; // nothing: "Out of Range."
    } cases[] = {
        {nullptr, "5", "3", "100", 4 * 1920 + 2 * 480 + 100},
        {nullptr, "1", "1", "0", 0},
        {nullptr, "2", "4", "479", 1920 + 3 * 480 + 479},
        {&three, "2", "3", "0", 1440 + 960},
        {&three, "2", "4", "0", std::nullopt},
        {nullptr, "2", "5", "0", std::nullopt},
        {nullptr, "2", "1", "480", std::nullopt},
        {nullptr, "0", "1", "0", std::nullopt},
        {nullptr, "1000", "1", "0", std::nullopt},
        {nullptr, "", "1", "0", std::nullopt},
    };
    for (const auto& c : cases) {
        // The event at bar 2, beat 3, tick 100.
        const uint32_t at = c.meters ? 1440 + 960 + 100 : 1920 + 960 + 100;
        DialogUnderTest d(pattern(4), at, c.meters);
        EXPECT_EQ(d.edit(228)->text(), "2");
        EXPECT_EQ(d.edit(229)->text(), "3");
        EXPECT_EQ(d.edit(230)->text(), "100");
        const char* parts[3] = {c.bar, c.beat, c.tick};
        for (int i = 0; i < 3; ++i) {
            // The old text is deleted before typing, so the case with an empty string really
            // leaves its field blank.
            d.edit(228 + i)->setFocus();
            d.edit(228 + i)->selectAll();
            QTest::keyClick(d.edit(228 + i), Qt::Key_Delete);
            QTest::keyClicks(d.edit(228 + i), parts[i]);
        }
        // No byte was edited, so a commit here shows that a new time alone counts as a change.
        d.click(1);
        if (c.time) {
            ASSERT_EQ(d.host.commits.size(), 1u) << c.bar << ":" << c.beat << ":" << c.tick;
            EXPECT_EQ(d.host.commits[0].second, *c.time);
            EXPECT_FALSE(d.dialog->isVisible());
        } else {
            // The range is checked before the host is called, and the dialog stays open for
            // another try.
            EXPECT_TRUE(d.host.commits.empty()) << c.bar << ":" << c.beat << ":" << c.tick;
            ASSERT_EQ(d.host.messages.shown.size(), 1u);
            EXPECT_EQ(d.host.messages.shown[0].text, "Out of Range.");
            EXPECT_TRUE(d.dialog->isVisible());
        }
    }
}

TEST(SysexDialog, UntouchedTimeFieldsKeepATimePastTheBarsTheyShow) {
    // 2000000 / 1920 is 1041 whole bars and a rest, and bars count from 1. Bar 1000 is refused
    // when typed, so reading these untouched fields back could fail; the original time has to be
    // passed on instead.
    const uint32_t far = 2000000; // bar 1042
    DialogUnderTest d(pattern(4), far);
    EXPECT_EQ(d.edit(228)->text(), "1042");
    // Changes a byte but no time field, so that OK has something to commit.
    d.type(0, "01");
    d.click(1);
    ASSERT_EQ(d.host.commits.size(), 1u);
    EXPECT_EQ(d.host.commits[0].second, far);
}

} // namespace
} // namespace virella::test

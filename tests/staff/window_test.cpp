// The staff window in the frame on the in-process manager under the test clock, driven as a
// person does: the pencil inserts where the pointer is, a drag moves a note and Ctrl copies it,
// the eraser deletes, Undo takes each back; paging through the status strip's buttons; the
// options dialog changes the staffs; printing to a PDF file gives the pages of its rules.
#include "modal_script.h"
#include "shell_fixture.h"
#include "staff_print.h"
#include "staff_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <filesystem>

namespace virella::test {
namespace {

using staff::StaffView;
// Ticks in a quarter note, so 4 * P is one bar, and the default slot of P / 2 is an eighth.
constexpr uint32_t P = 480;

// A note as the tests write it: start tick, length in ticks and key number. open_staff turns each
// into a note-on and a note-off.
struct N {
    uint32_t on, length;
    uint8_t pitch;
};

// Drives the staff window by real mouse events at pixels worked out from the page's own geometry,
// then checks both the song's events and the laid-out page. open_staff must come first: the other
// helpers go through view_.
class StaffWindow : public ShellTest {
  protected:
    // Replaces track 0 with the given notes, opens the staff by menu command and lays its page out
    // at the given slot length. The returned view is also kept in view_.
    StaffView& open_staff(const std::vector<N>& notes, uint32_t end, uint32_t resolution = P / 2) {
        EXPECT_TRUE(start());
        // The hook already installed is saved and called from the new one, so the frame still gets
        // its snapshots for Undo while the labels are recorded.
        auto snapshot = frame_->document().undo_snapshot;
        frame_->document().undo_snapshot = [this, snapshot](const SongChange& c, const Song& s) {
            if (!c.label.empty()) labels.push_back(c.label);
            if (snapshot) snapshot(c, s);
        };
        SongChange c;
        c.touches = touch_events | touch_tracks;
        EXPECT_TRUE(frame_->document().apply(c, [&](Song& s) {
            std::vector<Event> ev;
            for (const N& n : notes) {
                ev.push_back(Event{0x90, n.on, n.pitch, 100, 0});
                // A note-on with velocity 0 serves as the note-off; note_ons leaves these out.
                ev.push_back(Event{0x90, n.on + n.length, n.pitch, 0, 0});
            }
            // Stability matters where one note ends as the next begins: with notes at 0 and 480,
            // both of length 480, the first's off and the second's on share tick 480, and the off
            // stays first as it was pushed.
            std::stable_sort(ev.begin(), ev.end(),
                             [](const Event& a, const Event& b) { return a.time < b.time; });
            // Added after the sort, so the end marker stays last even when a note-off falls on the
            // same tick.
            ev.push_back(Event{DATA_END, end, 0, 0, 0});
            replace_track_events(s, 0, ev);
            std::snprintf(s.trkinfo[0].name, sizeof s.trkinfo[0].name, "Melody");
            std::snprintf(s.trkinfo[0].instrument, sizeof s.trkinfo[0].instrument, "Flute");
            return true;
        }));
        // Filling the song went through the same hook; clearing here leaves just the labels of the
        // test's own edits.
        labels.clear();
        EXPECT_TRUE(frame_->command(1117));
        for (ViewWindow* v : frame_->views())
            if (auto* s = qobject_cast<StaffView*>(v)) {
                s->parentWidget()->showMaximized();
                frame_->mdi()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(s->parentWidget()));
                run_ms(10);
                view_ = s;
                // Written straight into the settings, bypassing the options dialog, so the page
                // has to be rebuilt before its slots are used.
                s->settings().resolution = resolution; // 0: automatic
                s->rebuild();
                return *s;
            }
        ADD_FAILURE() << "no staff window";
        // The function returns a reference and has no view to refer to, so a recorded failure
        // alone would not be enough.
        std::abort();
    }
    // The live list of the song, not a copy: an edit can move events and invalidate iterators and
    // indexes taken before it.
    const std::vector<Event>& events() { return frame_->document().song().patinfo[0].events; }
    std::vector<Event> note_ons() {
        std::vector<Event> out;
        for (const Event& e : events())
            if (is_note_on(e)) out.push_back(e);
        return out;
    }
    // The pixel of a white key's head in a system's staff, at a slot's centre.
    QPoint at(int system, bool treble, int position, int slot) {
        // Positions count white keys from the staff's middle line. On the treble staff 0 is B4, 1
        // is C5 (72) and 3 is E5 (76); on the bass staff 0 is D3 and -1 is C3 (48).
        const staff::SystemGeometry& s = view_->page().systems[size_t(system)];
        const int staff_y = treble ? s.treble_y : s.bass_y;
        const int u = view_->page().metrics.unit;
        // Half a slot is added to stay clear of the slot borders: with slots 20 pixels wide, slot
        // 2 gives first_slot_x + 50. Pixels grow downwards, so a higher position is subtracted;
        // with a unit of 48, position 3 lies 24 - 12 = 12 pixels below staff_y.
        return {s.first_slot_x + slot * s.slot_width + s.slot_width / 2,
                staff_y + u / 2 - position * (u / 12)};
    }
    // Takes an index into events(), not the count of the note on the page, and gives the centre of
    // that event's head.
    QPoint head_of(size_t index) {
        for (const staff::NoteBox& b : view_->page().notes)
            if (b.event == index) return {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
        // The failure does not stop the test; the caller goes on with the point (0, 0).
        ADD_FAILURE() << "no head for event " << index;
        return {};
    }
    void click(const QPoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(view_->canvas(), Qt::LeftButton, mods, p);
        run_ms(5);
    }
    // The pointer passes the halfway point before the end, as a hand would move it. The modifiers
    // go with the press and the release; the moves carry none.
    void drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mousePress(view_->canvas(), Qt::LeftButton, mods, from);
        QTest::mouseMove(view_->canvas(), (from + to) / 2);
        QTest::mouseMove(view_->canvas(), to);
        QTest::mouseRelease(view_->canvas(), Qt::LeftButton, mods, to);
        run_ms(5);
    }
    // Picks a tool through the palette itself, so the choice takes the same path as a person's
    // click.
    void tool(int index) {
        view_->open_palette(QPoint(10, 10));
        view_->palette()->click(index);
        run_ms(5);
    }
    // Ticks per slot of the first system. Slot n there starts at n * res(), which is how the tests
    // turn a clicked slot into an expected time.
    uint32_t res() { return view_->page().systems[0].line.resolution; }

    // Null until open_staff has found the window.
    StaffView* view_ = nullptr;
    // Undo labels of the edits since open_staff, oldest first; an edit that changes nothing must
    // add none.
    std::vector<std::string> labels;
};

// Inserts one note with the tools as they stand and one with a chosen length, then undoes both,
// checking that each insertion is a single undo step.
TEST_F(StaffWindow, ThePencilInsertsAQuarterWhereTheClickIsAndUndoTakesItBack) {
    StaffView& v = open_staff({}, 8 * P);
    EXPECT_EQ(v.objectName(), "Staff");
    ASSERT_EQ(v.page().systems.size(), 4u);
    click(at(0, true, 1, 2)); // C5, the third slot
    ASSERT_EQ(labels, std::vector<std::string>{"Insert"});
    std::vector<Event> on = note_ons();
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].data1, 72);
    EXPECT_EQ(on[0].time, 2 * res());
    EXPECT_EQ(on[0].data2, 64);                     // the new-note velocity
    EXPECT_EQ(on[0].status, 0x90);                  // the new-note channel 1
    // With one note in the song, event 0 is its note-on and event 1 its note-off: 480 + 480 - 1 =
    // 959.
    EXPECT_EQ(events()[1].time, 2 * res() + P - 1); // a quarter less one tick
    EXPECT_EQ(v.page().notes.size(), 1u);           // and the page shows it

    // Dotted eighths on the bass staff.
    tool(staff::tool_note8);
    tool(staff::tool_dotted);
    click(at(0, false, -1, 0)); // C3
    on = note_ons();
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0].data1, 48);
    EXPECT_EQ(on[0].time, 0u);
    // Three halves of an eighth, less one tick: (717 + 3) / 2 - 1 = 359. The new note starts at 0
    // and ends before the first one at 480, so its note-off is event 1.
    EXPECT_EQ(events()[1].time, (3u * 239 + 3) / 2 - 1);

    // Command 200 is Undo; the first takes back the dotted eighth, the second the quarter.
    ASSERT_TRUE(frame_->command(200));
    run_ms(5);
    ASSERT_TRUE(frame_->command(200));
    run_ms(5);
    EXPECT_TRUE(note_ons().empty());
    EXPECT_TRUE(v.page().notes.empty());
}

TEST_F(StaffWindow, DraggingAHeadMovesTheNoteAndCtrlCopiesIt) {
    open_staff({{0, 240, 67}, {480, 240, 64}}, 8 * P);
    ASSERT_EQ(res(), P / 2);
    // Slot 4 is tick 960, past the E4 at 480, so the moved note changes places with it and comes
    // second in the checks below.
    drag(head_of(0), at(0, true, 1, 4)); // G4 to C5 at the fifth slot
    ASSERT_EQ(labels, std::vector<std::string>{"Note Move"});
    std::vector<Event> on = note_ons();
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0].data1, 64);
    EXPECT_EQ(on[1].data1, 72);
    EXPECT_EQ(on[1].time, 4 * res());
    EXPECT_EQ(on[1].data2, 100); // its velocity, channel and duration go along
    // The move has reordered the events, so the note is looked up again to get the index that
    // head_of needs.
    const auto it = std::find_if(events().begin(), events().end(),
                                 [](const Event& e) { return is_note_on(e) && e.data1 == 72; });
    ASSERT_NE(it, events().end());
    const size_t moved = size_t(it - events().begin());

    drag(head_of(moved), at(0, true, 3, 6), Qt::ControlModifier); // a copy on E5
    EXPECT_EQ(labels.back(), "Note Copy");
    on = note_ons();
    ASSERT_EQ(on.size(), 3u);
    EXPECT_EQ(on[1].data1, 72); // the original stays
    EXPECT_EQ(on[2].data1, 76);
    EXPECT_EQ(on[2].time, 6 * res());
    for (const Event& e : events()) {
        // The copy's note-off, on whatever channel: it starts at 1440 and keeps the length of 240,
        // so it ends at 1680.
        if ((e.status & 0xF0) == 0x90 && e.data2 == 0 && e.data1 == 76) {
            EXPECT_EQ(e.time, 6 * res() + 240);
        }
    }

    // One Undo removes the copy and leaves the earlier move in place.
    ASSERT_TRUE(frame_->command(200));
    run_ms(5);
    EXPECT_EQ(note_ons().size(), 2u);
}

// The drop point is slot 6, tick 1440, yet the note must stay at 480 while its key rises from G4
// to D5.
TEST_F(StaffWindow, WithConstrainADraggedNoteKeepsItsTickAndTakesOnlyThePitch) {
    open_staff({{480, 240, 67}}, 8 * P);
    tool(staff::tool_constrain);
    drag(head_of(0), at(0, true, 2, 6)); // sideways and up to D5
    std::vector<Event> on = note_ons();
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].time, 480u);
    EXPECT_EQ(on[0].data1, 74);
}

TEST_F(StaffWindow, TheEraserDeletesANoteWithItsNoteOffAndMarkChangesNothing) {
    open_staff({{0, 240, 67}, {480, 240, 72}}, 8 * P);
    tool(staff::tool_mark);
    click(head_of(0));
    // An empty place, where the pencil would insert a note.
    click(at(0, true, 0, 5));
    EXPECT_TRUE(labels.empty());
    EXPECT_EQ(note_ons().size(), 2u);
    tool(staff::tool_eraser);
    click(head_of(0));
    ASSERT_EQ(labels, std::vector<std::string>{"Delete"});
    // A note-off left behind by the eraser would make this four.
    ASSERT_EQ(events().size(), 3u); // the other note and the end
    EXPECT_EQ(events()[0].data1, 72);
    click(at(0, true, 0, 7)); // the eraser off a head does nothing
    EXPECT_EQ(labels.size(), 1u);
}

TEST_F(StaffWindow, ThePagingButtonsTurnToTheNextPageAndBack) {
    std::vector<N> notes;
    // One quarter at the start of each of 80 bars, enough to run past the first page and leave
    // notes on the second.
    for (uint32_t bar = 0; bar < 80; ++bar)
        notes.push_back({bar * 4 * P, P, uint8_t(60 + bar % 12)});
    StaffView& v = open_staff(notes, 81 * 4 * P);
    // Copied before paging, since the page's own end changes with each turn.
    const uint32_t first_end = v.page().end_tick;
    ASSERT_GT(first_end, 0u);
    QTest::mouseClick(v.status()->page_down(), Qt::LeftButton);
    run_ms(5);
    // Paging moves the song position along with the page; both must agree.
    EXPECT_EQ(frame_->document().song().song_position, first_end);
    EXPECT_EQ(v.page().start_tick, first_end);
    EXPECT_FALSE(v.page().notes.empty());
    QTest::mouseClick(v.status()->page_up(), Qt::LeftButton);
    run_ms(5);
    EXPECT_EQ(v.page().start_tick, 0u);
    EXPECT_EQ(frame_->document().song().song_position, 0u);
    // The keys do the same.
    v.setFocus();
    QTest::keyClick(&v, Qt::Key_PageDown);
    run_ms(5);
    EXPECT_EQ(v.page().start_tick, first_end);
}

TEST_F(StaffWindow, TheOptionsDialogSetsTheStaffsAndTheShownChannelWarnsOnInsert) {
    StaffView& v = open_staff({{0, 240, 67}}, 8 * P);
    ASSERT_EQ(v.page().systems.size(), 4u);
    ModalScript script;
    // Queued before the tool is clicked, because the modal dialog holds up that click until the
    // script has accepted it.
    script.then("SCORE_OPTIONS", [](QDialog& d) {
        d.findChild<QComboBox*>("STAFFS")->setCurrentIndex(1);       // 4 staffs
        d.findChild<QComboBox*>("DISP_CHANNEL")->setCurrentIndex(2); // channel 2
        d.accept();
    });
    tool(staff::tool_options);
    ASSERT_TRUE(script.done()) << script.waiting().toStdString();
    EXPECT_EQ(v.settings().staffs, 4);
    EXPECT_EQ(v.page().systems.size(), 2u);
    EXPECT_TRUE(v.page().notes.empty()); // channel 1's note is not shown
    // The new note goes in on channel 1 while channel 2 is shown: it reaches the song, raises the
    // warning and stays off the page.
    click(at(1, true, 0, 1));
    ASSERT_EQ(note_ons().size(), 2u);
    ASSERT_FALSE(presenter_.shown.empty());
    EXPECT_TRUE(presenter_.shown.back().text.startsWith(
        "Warning: Since this event's channel is different than the displayed channel"));
    EXPECT_TRUE(v.page().notes.empty());
}

// ---- printing ----

int pdf_pages(const QString& path) {
    QProcess p;
    p.start("pdfinfo", {path});
    p.waitForFinished(20000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}
// The text of pages first to last, both included, which pdftotext writes to its standard output
// because of the "-".
QString pdf_text(const QString& path, int first, int last) {
    QProcess p;
    p.start("pdftotext", {"-f", QString::number(first), "-l", QString::number(last), path, "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class StaffPrinting : public StaffWindow {
  protected:
    // Prints through the Print dialog into a PDF file and returns its path. range names the radio
    // button: "106" prints the whole track, "107" the first count pages and "105" the current
    // page.
    QString print(const QString& name, const QString& title, const char* range, int count = 1) {
        const QString path = QString::fromStdString(this->path(name.toStdString()));
        // Sends the print to the file, so it must be set before the command and is removed
        // afterwards to leave later prints alone.
        qputenv(staff::kPdfVariable, path.toLocal8Bit());
        ModalScript script;
        script.then("PRINT", [&](QDialog& d) {
            d.findChild<QLineEdit*>("101")->setText(title);
            d.findChild<QLineEdit*>("102")->setText("A. Composer");
            d.findChild<QRadioButton*>(range)->setChecked(true);
            d.findChild<QSpinBox*>("108")->setValue(count);
            d.accept();
        });
        EXPECT_TRUE(frame_->command(114));
        EXPECT_TRUE(script.done()) << script.waiting().toStdString();
        run_ms(5);
        qunsetenv(staff::kPdfVariable);
        return path;
    }
    // Bars filled with four quarters each, without gaps, on keys 62 to 71. Bar 1, beat 2 starts at
    // 6 * 480 = 2880 on key 65.
    static std::vector<N> bars(uint32_t count) {
        std::vector<N> notes;
        for (uint32_t bar = 0; bar < count; ++bar)
            for (uint32_t beat = 0; beat < 4; ++beat)
                notes.push_back({(bar * 4 + beat) * P, P, uint8_t(62 + (bar + beat) % 10)});
        return notes;
    }
};

TEST_F(StaffPrinting, AShortTrackPrintsOnePageWithItsHeaders) {
    open_staff(bars(2), 3 * 4 * P, 0);
    const QString pdf = print("short.pdf", "Short Tune", "106");
    ASSERT_TRUE(std::filesystem::exists(pdf.toStdString()));
    EXPECT_EQ(pdf_pages(pdf), 1);
    const QString text = pdf_text(pdf, 1, 1);
    for (const char* header : {"Short Tune", "A. Composer", "Melody", "Flute"})
        EXPECT_TRUE(text.contains(header)) << header << "\n" << text.toStdString();
}

TEST_F(StaffPrinting, ALongTrackPrintsThePagesOfItsSystemsWithTheTitleOnPageOneOnly) {
    StaffView& v = open_staff(bars(60), 61 * 4 * P, 0);
    const QString pdf = print("long.pdf", "Long Tune", "106");
    ASSERT_EQ(v.last_print().pages, pdf_pages(pdf));
    // Each page holds five systems of the measures that fit across the paper, the next page
    // starting at the measure after; printing stops at the page that reaches the end.
    const int pages = pdf_pages(pdf);
    // The checks on the title's absence read from page 2 on, so a second page has to exist.
    ASSERT_GE(pages, 2);
    const staff::PrintResult& r = v.last_print();
    ASSERT_EQ(r.measures.size(), size_t(pages));
    const uint32_t per_page = r.measures[0];
    // Division rounded up: at 25 measures a page, 60 bars would take (60 + 24) / 25 = 3 pages,
    // starting at measures 1, 26 and 51.
    EXPECT_EQ(uint32_t(pages), (60 + per_page - 1) / per_page);
    for (int k = 0; k < pages; ++k) EXPECT_EQ(r.first_measures[size_t(k)], 1 + k * per_page) << k;
    EXPECT_TRUE(r.finished);
    EXPECT_TRUE(pdf_text(pdf, 1, 1).contains("Long Tune"));
    EXPECT_FALSE(pdf_text(pdf, 2, pages).contains("Long Tune"));
    EXPECT_FALSE(pdf_text(pdf, 2, pages).contains("A. Composer"));

    const QString two = print("two.pdf", "Long Tune", "107", 2);
    EXPECT_EQ(pdf_pages(two), 2);
    const QString current = print("current.pdf", "", "105");
    EXPECT_EQ(pdf_pages(current), 1);
    EXPECT_FALSE(pdf_text(current, 1, 1).contains("Long Tune"));
}

// Printer Setup's choice is kept for the prints after it.
TEST_F(StaffPrinting, PrinterSetupIsKeptForPrinting) {
    open_staff(bars(2), 3 * 4 * P, 0);
    const auto landscape = [this](const QString& pdf) {
        QProcess p;
        p.start("pdfinfo", {pdf});
        p.waitForFinished(20000);
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
            if (line.startsWith("Page size:")) {
                // For a line such as "Page size: 842 x 595 pts" the parts are 842, x and 595, so
                // width and height are parts 0 and 2.
                const QStringList f = line.mid(10).simplified().split(' ');
                return f.size() >= 3 && f[0].toDouble() > f[2].toDouble();
            }
        ADD_FAILURE() << "no page size";
        return false;
    };
    // Shows that the starting setup is upright; otherwise the wide page at the end would prove
    // nothing.
    EXPECT_FALSE(landscape(print("before.pdf", "Tall", "106")));
    ModalScript script;
    script.then("PRINTSETUP", [](QDialog& d) {
        auto* wide = d.findChild<QRadioButton*>("landscape");
        ASSERT_NE(wide, nullptr);
        wide->click();
        d.accept();
    });
    EXPECT_TRUE(frame_->command(115));
    EXPECT_TRUE(script.done()) << script.waiting().toStdString();
    EXPECT_TRUE(landscape(print("after.pdf", "Wide", "106")));
    // Back to the default for the tests after this one.
    QPrinter portrait(QPrinter::HighResolution);
    portrait.setOutputFormat(QPrinter::PdfFormat);
    portrait.setPageSize(QPageSize(QPageSize::A4));
    portrait.setPageOrientation(QPageLayout::Portrait);
    // The kept setup outlives the window and the fixture, so a landscape choice left here would
    // change the pages of later prints.
    staff::keep_printer_setup(portrait);
}

TEST_F(StaffPrinting, CancelInTheProgressBoxStopsAfterTheCurrentPage) {
    StaffView& v = open_staff(bars(60), 61 * 4 * P, 0);
    // Called as a page is finished, while the progress box is still up. The click after page one
    // leaves a single page of a song that otherwise needs at least two.
    v.print_page_done = [&](int) {
        auto* box = frame_->findChild<staff::PrintProgress*>("PrintDlgBox");
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->cancel, Qt::LeftButton);
    };
    const QString pdf = print("cancelled.pdf", "Long Tune", "106");
    EXPECT_TRUE(v.last_print().cancelled);
    EXPECT_EQ(v.last_print().pages, 1);
    EXPECT_EQ(pdf_pages(pdf), 1);
}

} // namespace
} // namespace virella::test

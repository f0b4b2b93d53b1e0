/*
 * Opens the window with scripted dialogs, changes the song through the document, presses keys on
 * the sheet and collects the MIDI bytes that result. open_window has to run first, because the
 * helpers for the sheet and the song go through the frame it starts.
 */
#include "sheet_fixture.h"

#include <QTest>

namespace virella::test {

void SheetTest::open_window(const QString& song) {
    ASSERT_TRUE(start(song));
    frame_->tracks().set_dialogs(&dialogs_);
    frame_->document().undo_snapshot = [this](const SongChange& c, const Song&) {
        if (!c.label.empty()) labels.push_back(c.label);
    };
    sheet().parentWidget()->showMaximized();
    run_ms(10);
    // Drops whatever start-up sent, so a test sees only its own bytes.
    capture_.clear();
}

TrackSheetView& SheetTest::sheet() {
    return *frame_->tracks().sheet();
}

void SheetTest::set_up(const std::function<void(Song&)>& change) {
    SongChange c;
    c.touches = touch_events | touch_tracks;
    ASSERT_TRUE(frame_->document().apply(c, [&](Song& s) {
        change(s);
        return true;
    }));
    // Applying a change marks the song as changed; clearing that lets a test check that its own
    // action did or did not edit.
    frame_->document().mark_saved(frame_->document().file_name());
}

void SheetTest::key(int k, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(&sheet(), Qt::Key(k), modifiers);
    run_ms(5);
}

// Waits up to two seconds for n bytes, then 20 ms more so that surplus bytes arrive too. The
// result may be shorter or longer than n, and an exact comparison catches both.
std::vector<uint8_t> SheetTest::sent(size_t n) {
    run_until([&] { return capture_.data().size() >= n; }, 2000);
    run_ms(20);
    return capture_.data();
}

} // namespace virella::test

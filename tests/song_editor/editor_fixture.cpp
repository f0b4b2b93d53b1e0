/*
 * Drives the song editor inside the shell window. Songs are changed through the document as
 * commands, clicks are aimed at cell centres, and colours are read back from a grabbed image.
 * open_window comes first, because it starts the window the other helpers use.
 */
#include "editor_fixture.h"

namespace virella::test {

void EditorTest::open_window() {
    ASSERT_TRUE(start());
    editor().host().set_dialogs(&dialogs_);
    frame_->document().undo_snapshot = [this](const SongChange& c, const Song&) {
        // The unlabelled command from set_up is left out, so tests see only labelled edits.
        if (!c.label.empty()) labels.push_back(c.label);
    };
    editor().parentWidget()->showMaximized();
    run_ms(10);
}

SongEditorView& EditorTest::editor() {
    auto* v = qobject_cast<SongEditorView*>(frame_->permanent_view(1));
    EXPECT_NE(v, nullptr);
    return *v;
}

void EditorTest::set_up(const std::function<void(Song&)>& change) {
    SongChange c;
    c.touches = touch_events | touch_tracks;
    ASSERT_TRUE(frame_->document().apply(c, [&](Song& s) {
        change(s);
        return true;
    }));
    // Keeps the file name and marks the prepared song as saved.
    frame_->document().mark_saved(frame_->document().file_name());
    run_ms(5);
}

void EditorTest::key(int k, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(&editor(), Qt::Key(k), modifiers);
    run_ms(5);
}

void EditorTest::click(int track, uint32_t b, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(&editor(), Qt::LeftButton, modifiers, editor().cell_centre(track, b));
    run_ms(5);
}

QColor EditorTest::cell_colour(int track, uint32_t b) {
    const QImage image = editor().grab().toImage();
    return image.pixelColor(editor().cell_centre(track, b));
}

std::vector<Event> EditorTest::notes_in(std::initializer_list<uint32_t> bars, uint32_t end_bar) {
    std::vector<Event> out;
    for (uint32_t b : bars) {
        out.push_back(Event{0x90, bar(b), 60, 100, 0});
        // Ends one tick before the next beat: in bar 2 the note runs from 1920 to 2399.
        out.push_back(Event{0x80, bar(b) + 479, 60, 0, 0});
    }
    out.push_back(Event{DATA_END, bar(end_bar), 0, 0, 0});
    return out;
}

} // namespace virella::test

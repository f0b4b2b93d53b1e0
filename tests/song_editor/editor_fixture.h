// The song editor in the window under test, with the bookmark dialog answered from a script.
#pragma once
#include "shell_fixture.h"
#include "song_editor_view.h"

#include <QTest>
#include <deque>

namespace virella::test {

class ScriptedBookmarkDialogs : public BookmarkDialogs {
  public:
    std::optional<BookmarkChoice> edit_bookmark(QWidget*, const Song&,
                                                const BookmarkChoice& initial) override {
        shown.push_back(initial);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::optional<BookmarkChoice>> answers;
    std::vector<BookmarkChoice> shown;
};

class EditorTest : public ShellTest {
  protected:
    static constexpr uint32_t kBar = 1920; // 4/4 at 480
    static constexpr uint32_t bar(uint32_t n) { return (n - 1) * kBar; }

    // Starts the window with the editor maximised, takes the bookmark dialog and records the
    // undo labels the document gives.
    void open_window();
    SongEditorView& editor();
    const Song& song() { return frame_->document().song(); }
    editing::RegionList& regions() { return frame_->edit_state().regions; }
    // Sets events and track settings through a command, as a loaded song would have them.
    void set_up(const std::function<void(Song&)>& change);
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void click(int track, uint32_t bar, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The colour drawn at the centre of a cell, from a fresh grab of the view.
    QColor cell_colour(int track, uint32_t bar);
    // A note of a quarter in each of the given bars of a track.
    static std::vector<Event> notes_in(std::initializer_list<uint32_t> bars, uint32_t end_bar);

    std::vector<std::string> labels;
    ScriptedBookmarkDialogs dialogs_;
};

} // namespace virella::test

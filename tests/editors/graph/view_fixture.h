// A graph editor on a song document of its own, with a host that answers what the frame
// would and a bus that hands the document's notifications to the views under test.
#pragma once
#include "dialogs/message_presenter.h"
#include "graph_view.h"
#include "notes/note_names.h"

#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace virella::test {

// Puts real graph views on a song document with everything around them replaced by recorders. The
// host answers the views' calls and is also the document's bus, so an edit made through the
// document comes back to the open views as notices. Dialogs and messages never wait for a user:
// they give prepared answers and store what they were shown. A test loads its events, opens views,
// drives them with mouse or keys and then reads the song and the host's records. The fixture owns
// the views, while the host only keeps plain pointers to them.
class FakeEventDialogs : public EventDialogs {
  public:
    std::optional<EventKind> event_type(QWidget*, EventKind) override { return std::nullopt; }
    std::optional<EventFields> edit(QWidget*, const EventDialogContext&,
                                    const EventFields& initial) override {
        // Stored before the queue is checked, so a test can see what the dialog was opened with
        // even when it is then cancelled.
        opened_with.push_back(initial);
        // An empty queue acts as the user cancelling the dialog.
        if (answers.empty()) return std::nullopt;
        // Copied out first, because pop_front destroys the element.
        auto a = answers.front();
        answers.pop_front();
        return a(initial);
    }
    std::optional<EventListFilter> filter(QWidget*, const EventListFilter&) override {
        return std::nullopt;
    }
    // One function for each opening, used in order. It gets the fields the dialog was opened with
    // and returns them as the user would leave them.
    std::deque<std::function<EventFields(EventFields)>> answers;
    std::vector<EventFields> opened_with;
};

// Returns at once with the preset answer, so a message can't block a test, and keeps the text for
// later checks.
class FakePresenter : public MessagePresenter {
  public:
    int show(QWidget*, const QString& text, const QString&, MessageButtons, MessageIcon) override {
        shown.push_back(text);
        return answer;
    }
    std::vector<QString> shown;
    int answer = answer_ok;
};

// Being both host and bus closes the circle: a view edits the document, the document calls
// deliver, and deliver notifies the views.
class FakeHost : public kit::EditorHost, public ViewBus {
  public:
    FakeHost() { doc.set_bus(this); }
    SongDocument& document() override { return doc; }
    MessagePresenter& presenter() override { return messages; }
    EventDialogs& event_dialogs() override { return dialogs; }
    const NoteNames& note_names() override { return names; }
    editing::EditState& edit_state() override { return state; }
    void regions_changed() override { doc.redraw_all(true); }
    bool playing() override { return false; }
    int zoom_measures() override { return 3; }
    void position_moved(uint32_t ticks, const QWidget*) override {
        // The song is moved before the document announces it, so that views which react to the
        // notice read the new position.
        relocate(doc.engine_song(), ticks);
        doc.position_moved();
    }
    void rewind() override { position_moved(0, nullptr); }
    void go_to_end_of_track(int track) override {
        position_moved(doc.song().patinfo[size_t(track)].end_time(), nullptr);
    }
    void preview_note(const Event& note, int) override { previews.push_back(note); }
    std::optional<int> select_track(QWidget*, int) override { return std::nullopt; }
    void report(Msg m) override { reports.push_back(m); }
    void beep() override { ++beeps; }
    void help(int context) override { helps.push_back(context); }
    bool transport_key(QKeyEvent&) override { return false; }
    // Fixed numbers instead of measured ones, so these metrics are the same on every platform.
    kit::EditorMetrics metrics() override { return {10, 16, 20, 5}; }

    // The frame's delivery: time views and the tempo map are the views under test.
    void deliver(const ViewNotice& n) override {
        // Recorded before any view is picked, so count_notices also sees notices whose audience no
        // open view belongs to.
        notices.push_back(n);
        for (ViewWindow* v : views) {
            // The cast is unchecked: only graph views may be put in the list, which open()
            // ensures.
            auto* g = static_cast<graph::GraphView*>(v);
            const bool tempo = g->graph_kind() == graph::Kind::tempo;
            // A tempo view hears only of the tempo map and the other kinds only of the time views,
            // so a notice to the wrong audience leaves a view untold.
            if ((tempo && n.audience == Audience::tempo_map) ||
                (!tempo && n.audience == Audience::time_views))
                v->notify(n.command, n.lparam);
        }
    }

    SongDocument doc;
    FakePresenter messages;
    FakeEventDialogs dialogs;
    NoteNames names;
    editing::EditState state;
    std::vector<ViewWindow*> views;
    std::vector<ViewNotice> notices;
    std::vector<Event> previews;
    std::vector<Msg> reports;
    std::vector<int> helps;
    int beeps = 0;
};

// Tests call load before open, and a view stays alive until the test ends.
class GraphViewTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // The views were built on host_ and must go while it is still whole.
        views_.clear();
        host_.views.clear();
    }
    // The song's track 0 holds `events`, its end at `end`; 480 ticks a quarter, 4/4.
    void load(std::vector<Event> events, uint32_t end = 7680) {
        host_.doc.replace("test", [&](Song& s) {
            Event e;
            e.time = end;
            // The end marker goes last, so callers pass their events in time order and none later
            // than the end.
            events.push_back(e);
            s.patinfo[0].events = std::move(events);
            return true;
        });
    }
    graph::GraphView& open(graph::Kind kind, int width = 800, int height = 500) {
        auto view = std::make_unique<graph::GraphView>(host_, kind, 0);
        view->resize(width, height);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // The pointer is registered before the move, which leaves the local one null. Notices sent
        // while the window was being shown don't reach this view.
        host_.views.push_back(view.get());
        views_.push_back(std::move(view));
        return *views_.back();
    }
    const Song& song() const { return host_.doc.song(); }
    const std::vector<Event>& events() const { return song().patinfo[0].events; }
    // A drag with the left button along the canvas points.
    void drag(graph::GraphView& v, std::initializer_list<QPoint> path,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The path must hold at least one point. Every later point, the last one included, is sent
        // as a move before the button is released there. The modifiers go with the press and the
        // release only.
        QWidget* c = v.canvas();
        auto it = path.begin();
        QTest::mousePress(c, Qt::LeftButton, mods, *it);
        for (++it; it != path.end(); ++it) QTest::mouseMove(c, *it);
        QTest::mouseRelease(c, Qt::LeftButton, mods, *(path.end() - 1));
    }
    int count_notices(uint16_t command, Audience audience) const {
        int n = 0;
        for (const ViewNotice& x : host_.notices)
            n += x.command == command && x.audience == audience;
        return n;
    }

    // Declared before views_, so it is also destroyed after them.
    FakeHost host_;
    std::vector<std::unique_ptr<graph::GraphView>> views_;
};

} // namespace virella::test

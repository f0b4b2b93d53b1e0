// The event list in the window under test: opened by its command on the track sheet's track,
// with the event dialogs and the track dialogs answered from a script.
#pragma once
#include "event_list/event_list_view.h"
#include "sheet_fixture.h"

#include <deque>

namespace virella::test {

class ScriptedEventDialogs : public EventDialogs {
  public:
    std::optional<EventKind> event_type(QWidget*, EventKind last) override {
        offered_types.push_back(last);
        return next(types);
    }
    // An answer of nullopt cancels; a function answers from the fields the dialog opened with.
    std::optional<EventFields> edit(QWidget*, const EventDialogContext&,
                                    const EventFields& initial) override {
        opened_with.push_back(initial);
        if (edits.empty()) return std::nullopt;
        auto answer = edits.front();
        edits.pop_front();
        if (!answer) return std::nullopt;
        return answer(initial);
    }
    std::optional<EventListFilter> filter(QWidget*, const EventListFilter& initial) override {
        filter_shown.push_back(initial);
        return next(filters);
    }

    std::deque<std::optional<EventKind>> types;
    std::deque<std::function<EventFields(const EventFields&)>> edits; // empty function: Cancel
    std::deque<std::optional<EventListFilter>> filters;
    std::vector<EventKind> offered_types;
    std::vector<EventFields> opened_with;
    std::vector<EventListFilter> filter_shown;

  private:
    template <class T> static std::optional<T> next(std::deque<std::optional<T>>& q) {
        if (q.empty()) return std::nullopt;
        auto v = q.front();
        q.pop_front();
        return v;
    }
};

class ListTest : public SheetTest {
  protected:
    // The window with a song whose track 1 holds `events` (DATA_END added at `end`).
    void open_with(const std::vector<Event>& events, uint32_t end = 1920);
    // Opens an event list with command 1111; its MDI window at the given client size.
    EventListView& open_list(int width = 900, int height = 600);
    EventListView& list() { return *list_; }
    const std::vector<Event>& events(int track = 0) { return song().patinfo[size_t(track)].events; }
    void list_key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The texts of line `row` joined, and the status cells of every line.
    std::string line(int row);
    std::vector<std::string> statuses();
    // A click (or double click) at the middle of row `row`.
    void click_row(int row, bool twice = false);
    // Plays from the start until cond holds.
    bool play_until(const std::function<bool()>& cond);

    ScriptedEventDialogs event_dialogs_;
    EventListView* list_ = nullptr;
};

} // namespace virella::test

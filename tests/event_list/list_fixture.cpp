/*
 * Fills a song's track and drives an event list in the main window as a user would, with commands,
 * keys and clicks. open_list creates the view and stores it in list_, which the key, click and
 * text helpers use, so it has to run before them. The short runs of the event loop after input let
 * the view catch up before a test reads its layout.
 */
#include "list_fixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace virella::test {

void ListTest::open_with(const std::vector<Event>& evs, uint32_t end) {
    open_window();
    set_up([&](Song& s) {
        std::vector<Event> all = evs;
        all.push_back(Event{DATA_END, end, 0, 0, 0});
        ASSERT_EQ(replace_track_events(s, 0, all), Msg::none);
        s.trkinfo[0].channel = 1;
        s.trkinfo[0].play_status = 1;
    });
}

EventListView& ListTest::open_list(int width, int height) {
    EXPECT_TRUE(frame_->command(1111));
    list_ = qobject_cast<EventListView*>(frame_->views().back());
    EXPECT_NE(list_, nullptr);
    list_->set_dialogs(&event_dialogs_);
    auto* sub = qobject_cast<QMdiSubWindow*>(list_->parentWidget());
    sub->showNormal();
    sub->move(0, 0);
    list_->resize(width, height);
    sub->adjustSize();
    frame_->mdi()->setActiveSubWindow(sub);
    list_->setFocus();
    // The row count depends on the height, so the requested size has to be in force before a test
    // reads the layout.
    run_until([&] { return list_->size() == QSize(width, height); }, 200);
    run_ms(2);
    return *list_;
}

void ListTest::list_key(int k, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(list_, Qt::Key(k), modifiers);
    run_ms(2);
}

std::string ListTest::line(int row) {
    std::string out;
    for (const std::string& c : list().layout().lines.at(size_t(row)).cells) out += c;
    return out;
}

std::vector<std::string> ListTest::statuses() {
    std::vector<std::string> out;
    for (const evlist::ListLine& l : list().layout().lines)
        out.push_back(l.cells[evlist::cell_status]);
    return out;
}

void ListTest::click_row(int row, bool twice) {
    const evlist::ListGeometry& g = list().layout().geometry;
    // The point comes from the geometry alone, so a row below the last line can be clicked too.
    const QPoint at(g.cell_left(evlist::cell_status) + 5, g.row_top(row) + g.h / 2);
    if (twice)
        QTest::mouseDClick(list_, Qt::LeftButton, Qt::NoModifier, at);
    else
        QTest::mouseClick(list_, Qt::LeftButton, Qt::NoModifier, at);
    run_ms(2);
}

bool ListTest::play_until(const std::function<bool()>& cond) {
    frame_->command(150);
    // The clock has to run first, or a condition already true of the stopped song would pass at
    // once.
    if (!run_until([&] { return frame_->engine().clock_running(); }, 3000)) return false;
    return run_until(cond, 20000);
}

} // namespace virella::test

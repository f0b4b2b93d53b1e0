/*
 * Keeps one screenful of a track's events in layout_ and turns keys, mouse, scroll bars and
 * notices into changes of it. lay_out fills the lines, and painting reads them without going back
 * to the song. A move by the user changes the current line first, then moved() writes that event's
 * time to the song as its position and tells the host; follow_position goes the other way and
 * writes nothing. The vertical bar counts in scroll_index_, so reindex() has to run before lay_out
 * when the song or the track has changed. The input handlers, not the move methods, check that the
 * clock is stopped.
 */
#include "event_list/event_list_view.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace virella {

using namespace evlist;

EventListView::EventListView(EventListHost& host, int track, QWidget* parent)
    : ViewWindow(QStringLiteral("EvList"), kKind, parent), host_(host) {
    // layout_.track indexes patinfo without a further check, so it has to stay within 0..kTracks -
    // 1 from here on.
    layout_.track = std::clamp(track, 0, kTracks - 1);
    setFocusPolicy(Qt::StrongFocus);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_->setObjectName("vscroll");
    hbar_->setObjectName("hscroll");
    hbar_->setSingleStep(10);
    connect(vbar_, &QScrollBar::actionTriggered, this, &EventListView::scroll_action);
    connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) {
        layout_.scroll_x = v;
        update();
    });
    preview_.setSingleShot(true);
    preview_.setInterval(kPreviewMs);
    preview_.setObjectName("preview");
    connect(&preview_, &QTimer::timeout, this, [this] { host_.preview_off(); });
    build_popup();
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The order counts: the row count comes from the measured font, and lay_out needs both that
    // count and the scroll index.
    measure();
    reindex();
    update_scroll_ranges();
    lay_out(first_listed(track_events(), position_event(), filter_), 0);
}

void EventListView::build_popup() {
    popup_ = new QMenu(this);
    popup_->setObjectName("EvListPopup");
    // The three edits must stay first: the aboutToShow handler greys items 0 to 2 by position. The
    // object names are the texts without spaces, as in "InsertEvent".
    const std::pair<const char*, void (EventListView::*)()> items[] = {
        {"Insert Event", &EventListView::insert_event},
        {"Delete Event", &EventListView::delete_event},
        {"Edit Event", &EventListView::edit_event},
        {"Change Track", &EventListView::change_track},
        {"Filter", &EventListView::change_filter}};
    for (const auto& [text, slot] : items) {
        QAction* a = popup_->addAction(QString::fromLatin1(text));
        a->setObjectName(QString::fromLatin1(text).remove(' '));
        connect(a, &QAction::triggered, this, slot);
    }
    // The edits are refused while the clock runs: their items are greyed then.
    connect(popup_, &QMenu::aboutToShow, this, [this] {
        const bool stopped = !host_.playing();
        const auto actions = popup_->actions();
        for (int i = 0; i < 3; ++i) actions[i]->setEnabled(stopped);
    });
}

void EventListView::measure() {
    const QFontMetrics fm(font());
    layout_.geometry.w = std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
    layout_.geometry.h = fm.height() + fm.leading();
}

// Uses the bar's size hint, as resizeEvent does when it places the bar, so the result does not
// depend on the bar having been placed yet.
int EventListView::client_width() const {
    return std::max(0, width() - vbar_->sizeHint().width());
}

int EventListView::client_height() const {
    return std::max(0, height() - hbar_->sizeHint().height());
}

// With W = 8 the sheet is 640 pixels wide, so a client width of 500 leaves a range of 0..140, and
// one of 700 leaves 0..0 and pulls scroll_x back to 0. The bar's signals are blocked, so scroll_x
// is set here directly. The lines are not refilled: a caller that changes the row count must lay
// out again.
void EventListView::update_scroll_ranges() {
    layout_.rows = layout_.geometry.rows_for(client_height());
    const QSignalBlocker bh(hbar_);
    const int extra = std::max(0, layout_.geometry.width() - client_width());
    hbar_->setRange(0, extra);
    hbar_->setPageStep(std::max(1, client_width()));
    layout_.scroll_x = std::clamp(layout_.scroll_x, 0, extra);
    hbar_->setValue(layout_.scroll_x);
    vbar_->setPageStep(std::max(1, layout_.rows));
}

void EventListView::reindex() {
    scroll_index_ = non_note_offs(track_events());
    const QSignalBlocker b(vbar_);
    vbar_->setRange(0, std::max(0, int(scroll_index_.size()) - 1));
}

void EventListView::update_vertical_bar() {
    const auto current = current_event();
    if (!current) return;
    // The bar's value is a place in scroll_index_, not an event index: with {0, 2, 3, 6} and event
    // 3 current it becomes 2. The search relies on the indices being in ascending order. Blocking
    // the signals keeps this from looking like a scroll by the user.
    const auto at = std::lower_bound(scroll_index_.begin(), scroll_index_.end(), *current);
    const QSignalBlocker b(vbar_);
    vbar_->setValue(int(at - scroll_index_.begin()));
}

// The unchecked access holds because lay_out clamps `current` to the lines and set_current_row
// refuses a row outside them.
std::optional<uint32_t> EventListView::current_event() const {
    if (layout_.lines.empty()) return std::nullopt;
    return layout_.lines[size_t(layout_.current)].index;
}

void EventListView::lay_out(uint32_t first, int row) {
    const Song& s = song();
    const NoteNames& names = host_.note_names();
    const editing::RegionList& regions = host_.regions();
    layout_.lines.clear();
    for (uint32_t i : listed_from(track_events(), first, layout_.rows, filter_))
        layout_.lines.push_back(format_line(s, layout_.track, i, names, regions));
    // Near the end of the track there may be fewer lines than rows: row 5 with three lines becomes
    // 2. With no lines it is 0.
    layout_.current = std::clamp(row, 0, std::max(0, int(layout_.lines.size()) - 1));
    update_vertical_bar();
    update();
}

// Finds the first line by stepping back from the event. Asked for row 4 with just two listed
// events before it, it takes two steps and the event lands on row 2.
void EventListView::show_event(uint32_t index, int row) {
    const StepBack back = back_listed(track_events(), index, std::max(0, row), filter_);
    lay_out(back.index, back.steps);
}

// The track's current event stands for the song position only when it lies among the events
// of the first time at or after it: a recomputation that a one-shot flag skipped, or a run
// that moved the position, leaves it elsewhere, and the position decides then.
uint32_t EventListView::position_event() const {
    const Track& t = track_events();
    const uint32_t at = event_at_time(t, song().song_position);
    // Relies on the track holding at least one event, the end marker; with none the subtraction
    // would wrap around.
    const uint32_t current = std::min(t.current, t.num_events() - 1);
    // For times 0, 96, 96, 96, 192 and position 96, `at` is 1. A current event of 3 shares that
    // time and is kept; 4 lies at 192, so 1 is returned.
    if (current < at || t.events[current].time != t.events[at].time) return at;
    return current;
}

void EventListView::rebuild() {
    show_event(first_listed(track_events(), position_event(), filter_), layout_.current);
}

void EventListView::set_track(int track) {
    if (track < 0 || track >= kTracks) return;
    layout_.track = track;
    renew_title();
    reindex();
    lay_out(first_listed(track_events(), position_event(), filter_), 0);
}

// The last line at or before the position becomes current; a position outside the lines
// shows the list again from the last listed event at or before it.
void EventListView::follow_position() {
    const uint32_t pos = song().song_position;
    const Track& t = track_events();
    const auto& lines = layout_.lines;
    int row = -1;
    // The lines are in time order, so the walk can stop at the first one after the position. Of
    // several lines at the same time the last one wins.
    for (int r = 0; r < int(lines.size()) && lines[size_t(r)].time <= pos; ++r) row = r;
    bool outside = lines.empty() || row < 0;
    // When the last line is already due, the listed event below the screen may be due as well. If
    // so, the list has to move on; otherwise the last line is the right one.
    if (!outside && row == int(lines.size()) - 1 && !lines.back().end) {
        const auto next = next_listed(t, lines.back().index, filter_);
        outside = next && t.events[*next].time <= pos;
    }
    if (!outside) {
        set_current_row(row);
        return;
    }
    // The first event after the position, from which one listed step back gives the last one at or
    // before it. For times 0, 96, 96, 192 and position 96, `after` is 3 and the step back gives 2,
    // if that event is listed. The largest position is handled apart because adding 1 would wrap
    // to 0.
    const uint32_t after = pos == UINT32_MAX ? t.num_events() - 1 : event_at_time(t, pos + 1);
    const auto at = previous_listed(t, after, filter_);
    const uint32_t first = at ? *at : first_listed(t, 0, filter_);
    // Before the first listed event no line is due, yet the list may already stand at its start;
    // this avoids laying it out again at each position notice.
    if (!lines.empty() && lines.front().index == first && layout_.current == 0) return;
    lay_out(first, 0);
}

// Repaints the old and the new row alone, since the lines themselves do not change.
void EventListView::set_current_row(int row) {
    if (row == layout_.current || row < 0 || row >= int(layout_.lines.size())) return;
    const int old = layout_.current;
    layout_.current = row;
    update(row_rect(layout_, old, client_width()));
    update(row_rect(layout_, row, client_width()));
    update_vertical_bar();
}

void EventListView::notify(uint16_t command, int32_t lparam) {
    ViewWindow::notify(command, lparam);
    switch (command) {
    case view_changed: {
        // The track is the low word read as signed, so 0xFFFF gives -1, which stands for all
        // tracks.
        const int track = int16_t(lparam & 0xFFFF);
        if (track != -1 && track != layout_.track) return;
        renew_title();
        reindex();
        rebuild();
        return;
    }
    case view_titles:
        if (lparam == -1 || lparam == layout_.track) renew_title();
        return;
    case view_follow:
        set_track(lparam);
        return;
    case view_position:
        follow_position();
        return;
    default:
        return;
    }
}

void EventListView::renew_title() {
    const auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    const bool iconic = sub && sub->isMinimized();
    const std::string title =
        iconic ? icon_title(layout_.track) : window_title(song(), layout_.track);
    setWindowTitle(QString::fromStdString(title));
}

// The title of a minimised window is its short form: the MDI window's state is watched.
void EventListView::watch_parent() {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Both showEvent and a change of parent come here; without this check the same window would be
    // connected twice and renew the title twice per change.
    if (!sub || sub == watched_) return;
    watched_ = sub;
    sub->installEventFilter(this);
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates, Qt::WindowStates) { renew_title(); });
}

bool EventListView::eventFilter(QObject* watched, QEvent* event) {
    // An active timer means that the note has not yet been ended. The event is still passed on, so
    // the window closes as usual.
    if (watched == watched_ && event->type() == QEvent::Close && preview_.isActive()) {
        preview_.stop();
        host_.preview_off();
    }
    return ViewWindow::eventFilter(watched, event);
}

void EventListView::showEvent(QShowEvent* event) {
    ViewWindow::showEvent(event);
    watch_parent();
    renew_title();
}

void EventListView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange) watch_parent();
    // popup_ is built after both scroll bars, so a font change that arrives while it is still null
    // is skipped: the bars that the measuring needs may not exist yet.
    if (event->type() == QEvent::FontChange && popup_) {
        measure();
        update_scroll_ranges();
        rebuild();
    }
    ViewWindow::changeEvent(event);
}

void EventListView::resizeEvent(QResizeEvent* event) {
    ViewWindow::resizeEvent(event);
    const int bw = vbar_->sizeHint().width(), bh = hbar_->sizeHint().height();
    vbar_->setGeometry(width() - bw, 0, bw, height() - bh);
    hbar_->setGeometry(0, height() - bh, width() - bw, bh);
    const int before = layout_.rows;
    update_scroll_ranges();
    // A change of width needs just the new scroll range; the lines are fetched again when the
    // number of rows differs. If no line was shown, as in a window too low for one, there is no
    // current event and the list starts from the song position.
    if (layout_.rows != before) {
        const auto current = current_event();
        if (current)
            show_event(*current, layout_.current);
        else
            rebuild();
    }
}

void EventListView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Keeps the drawing out of the strips along the right and bottom edges that belong to the
    // scroll bars.
    p.setClipRect(event->rect() & QRect(0, 0, client_width(), client_height()));
    colours_.text = palette().color(QPalette::WindowText);
    colours_.window = palette().color(QPalette::Base);
    paint_list(p, layout_, colours_, client_width(), client_height());
}

// ---- Moves

void EventListView::moved() {
    const auto current = current_event();
    if (!current) return;
    const uint32_t index = *current;
    const int track = layout_.track;
    const uint32_t time = track_events().events[index].time;
    // Every track's current event at the new position; this track's is the line's own event,
    // which the next recomputation must leave as it is (several events share one time).
    SongChange c;
    c.marks_changed = false;
    host_.document().apply(c, [&](Song& s) {
        for (int t = 0; t < kTracks; ++t)
            s.patinfo[size_t(t)].current = event_at_time(s.patinfo[size_t(t)], time);
        // Must follow the loop, which also sets this track by time alone: with events 1 to 3 all
        // at time 96 and the line on 3, the loop stores 1 and this puts 3 back.
        s.patinfo[size_t(track)].current = index;
        s.song_position = time;
        s.suppress_recompute = true;
        return true;
    });
    // The host is told last, when the song already holds the new position for those that read it.
    host_.position_moved(time);
}

// Returns whether the current event changed, so that callers move the song position just then. On
// the last row the list scrolls by one and the current line stays at the bottom.
bool EventListView::line_down() {
    const auto& lines = layout_.lines;
    if (lines.empty()) return false;
    if (layout_.current + 1 < int(lines.size())) {
        set_current_row(layout_.current + 1);
        return true;
    }
    if (lines.back().end || !next_listed(track_events(), lines.back().index, filter_)) return false;
    const uint32_t first =
        lines.size() > 1 ? lines[1].index : *next_listed(track_events(), lines[0].index, filter_);
    // `lines` refers to the vector that lay_out clears, so the first index and the row are worked
    // out before the call.
    lay_out(first, int(lines.size()) - 1);
    return true;
}

bool EventListView::line_up() {
    const auto& lines = layout_.lines;
    if (lines.empty()) return false;
    if (layout_.current > 0) {
        set_current_row(layout_.current - 1);
        return true;
    }
    const auto before = previous_listed(track_events(), lines.front().index, filter_);
    if (!before) return false;
    lay_out(*before, 0);
    return true;
}

void EventListView::page_down() {
    const auto& lines = layout_.lines;
    if (lines.size() < 2) return;
    // The last line becomes the first, so one line stays in view: with 20 full rows the list
    // advances by 19. A single line would lead back to itself, hence the test above.
    lay_out(lines.back().index, layout_.current);
    moved();
}

void EventListView::page_up() {
    if (layout_.lines.empty()) return;
    // Goes back by the full number of rows, without the shared line of page_down, or by as many
    // listed events as remain: with five left, five.
    const StepBack back =
        back_listed(track_events(), layout_.lines.front().index, layout_.rows, filter_);
    if (back.steps == 0) return;
    lay_out(back.index, layout_.current);
    moved();
}

void EventListView::drag_to(int position) {
    if (scroll_index_.empty()) return;
    const size_t p = size_t(std::clamp(position, 0, int(scroll_index_.size()) - 1));
    // The position counts in scroll_index_: with {0, 2, 3, 6}, position 3 means event 6. If the
    // filter hides that event, the next listed one is taken, and lay_out then sets the bar to it.
    lay_out(first_listed(track_events(), scroll_index_[p], filter_), 0);
    moved();
}

void EventListView::select_event(uint32_t index) {
    if (index >= track_events().num_events()) return;
    show_event(index, layout_.current);
    moved();
}

void EventListView::select_row(int row) {
    if (row < 0 || row >= int(layout_.lines.size())) return;
    set_current_row(row);
    // Runs even when the row was already current, so a click on the current line brings the song
    // position back to it.
    moved();
}

void EventListView::preview_current() {
    const auto current = current_event();
    if (!current) return;
    const Event& e = track_events().events[*current];
    if (!is_note_on(e)) return;
    host_.preview_note(e, layout_.track);
    // Starting a running timer begins its interval anew, so the note-off is counted from the
    // latest preview.
    preview_.start();
}

// The vertical bar's steps act as the keys; the thumb moves the song position to the event
// it points at. None acts while the clock runs.
void EventListView::scroll_action(int action) {
    // Qt sends this signal after it has moved the slider position but before it copies that
    // position into the value. Setting the slider back to the old value therefore cancels the
    // scroll while the clock runs.
    const int before = vbar_->value();
    if (host_.playing()) {
        vbar_->setSliderPosition(before);
        return;
    }
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        if (line_down()) moved();
        break;
    case QAbstractSlider::SliderSingleStepSub:
        if (line_up()) moved();
        break;
    case QAbstractSlider::SliderPageStepAdd:
        page_down();
        break;
    case QAbstractSlider::SliderPageStepSub:
        page_up();
        break;
    case QAbstractSlider::SliderMove:
        drag_to(vbar_->sliderPosition());
        return;
    default:
        return;
    }
    // Replaces the step Qt worked out for itself with the place of the current line. Both value
    // and slider position must agree, as Qt copies the latter into the former when this returns.
    update_vertical_bar();
    vbar_->setSliderPosition(vbar_->value());
}

// ---- Keys and mouse

void EventListView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_F1:
        host_.help(kHelpContext);
        return;
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (host_.playing()) return;
        // At either end of the list nothing moves, so the position stays and no note sounds. While
        // the clock runs these keys are swallowed and not handed to the transport.
        if (event->key() == Qt::Key_Down ? line_down() : line_up()) {
            moved();
            preview_current();
        }
        return;
    case Qt::Key_PageDown:
        if (!host_.playing()) page_down();
        return;
    case Qt::Key_PageUp:
        if (!host_.playing()) page_up();
        return;
    case Qt::Key_Home:
        if (!host_.playing()) host_.rewind();
        return;
    case Qt::Key_End:
        if (!host_.playing()) host_.go_to_end_of_track(layout_.track);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        edit_event();
        return;
    case Qt::Key_Insert:
        insert_event();
        return;
    case Qt::Key_Delete:
        delete_event();
        return;
    default:
        break;
    }
    if (!host_.transport_key(*event)) ViewWindow::keyPressEvent(event);
}

void EventListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The menu opens without moving the current line, so its commands act on that line and not
        // on the one under the pointer.
        popup_->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton || host_.playing()) return;
    // A click above the first line gives -1 and one below the last gives a row without an event;
    // select_row ignores both.
    select_row(layout_.geometry.row_at(int(event->position().y())));
}

void EventListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || host_.playing()) return;
    const int row = layout_.geometry.row_at(int(event->position().y()));
    // Tested here as well as in select_row, since otherwise a double click on the header or the
    // empty area would open the editor on the line that happens to be current.
    if (row < 0 || row >= int(layout_.lines.size())) return;
    select_row(row);
    edit_event();
}

} // namespace virella

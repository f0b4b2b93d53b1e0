/*
 * Shows the song as a grid and turns keys, mouse and scroll bars into changes of the selection,
 * the marked regions, the song position or the song's time. first_bar_ and top_ hold the scroll
 * place; handlers change them or the shared state, then relayout() lays out anew, compares with
 * the previous layout and invalidates the differences for paintEvent(). When notes have changed,
 * the bar index must be rebuilt before the relayout. A drag runs from press through moves and
 * timer ticks to release, with anchor_ and drag_start_bar_ as its fixed ends.
 */
#include "song_editor_view.h"

#include "bookmarks_dialog.h"
#include "dialogs/new_view_menu.h"
#include "editing/time_shift.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace virella {

using namespace song_editor;

namespace {

constexpr uint16_t kEditBookmarks = 2009;
constexpr int kHelpContext = 501;
constexpr uint32_t kLastBar = 999;

uint32_t song_end(const Song& s) {
    uint32_t end = 0;
    for (const Track& t : s.patinfo) end = std::max(end, t.end_time());
    return end;
}

} // namespace

SongEditorView::SongEditorView(SongEditorHost& host, QWidget* parent)
    : ViewWindow(QStringLiteral("SongEdit"), 0, parent), host_(host) {
    setFocusPolicy(Qt::StrongFocus);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    hbar_->setObjectName("hscroll");
    vbar_->setObjectName("vscroll");
    // setValue() triggers no slider action, so setting this bar's value in code can't move the
    // song position. The vertical bar uses valueChanged, which setValue() does emit;
    // update_scroll_ranges() blocks it.
    connect(hbar_, &QScrollBar::actionTriggered, this, &SongEditorView::on_hbar_action);
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) {
        top_ = v;
        relayout();
    });
    button_ = new QPushButton(QStringLiteral("Edit Bookmarks"), this);
    button_->setObjectName(QStringLiteral("button %1").arg(kEditBookmarks));
    button_->setFocusPolicy(Qt::NoFocus);
    connect(button_, &QPushButton::clicked, this, &SongEditorView::edit_bookmarks);
    popup_ = make_new_view_menu(
        this, "SongEditPopup", [this](uint16_t id) { host_.command(id); },
        [this](uint16_t id) { return host_.command_enabled(id); });
    scroll_timer_.setInterval(100);
    connect(&scroll_timer_, &QTimer::timeout, this, &SongEditorView::autoscroll);
    measure();
    index_.rebuild(song());
    relayout();
}

void SongEditorView::measure() {
    const QFontMetrics fm(font());
    geometry_.char_width = std::max(1, fm.averageCharWidth());
    geometry_.line_height = std::max(1, fm.height());
    button_->setGeometry(0, 0, geometry_.button_width(), geometry_.button_height());
}

int SongEditorView::client_width() const {
    return std::max(0, width() - vbar_->sizeHint().width());
}

int SongEditorView::client_height() const {
    return std::max(0, height() - hbar_->sizeHint().height());
}

QPoint SongEditorView::cell_centre(int track, uint32_t bar) const {
    // Row and column may come out negative or past the end; converting to int before subtracting
    // keeps a bar left of the view from wrapping.
    const int row = track - layout_.top;
    const int column = int(bar) - int(layout_.first_bar);
    return cell_rect(geometry_, row, column).center();
}

int SongEditorView::current() const {
    // An out-of-range stored track counts as track 0, so the result can index trkinfo.
    const int c = song().current_track;
    return c >= 0 && c < kTracks ? c : 0;
}

void SongEditorView::update_scroll_ranges() {
    // Without the blockers vbar_->setValue() would run the valueChanged handler and enter
    // relayout() again from within itself.
    const QSignalBlocker bh(hbar_), bv(vbar_);
    // One bar past the song's end stays reachable: a song ending in bar 40 gives the range 1 to
    // 41. The end bar is capped at kLastBar first.
    const int last = int(std::min<uint32_t>(bar_of(song(), song_end(song())), kLastBar));
    hbar_->setRange(1, std::max(1, last + 1));
    hbar_->setPageStep(std::max(1, layout_.bars));
    hbar_->setValue(int(first_bar_));
    const int rows = geometry_.rows_shown(client_height());
    vbar_->setRange(0, kTracks - rows);
    vbar_->setPageStep(std::max(1, rows));
    top_ = std::clamp(top_, 0, kTracks - rows);
    vbar_->setValue(top_);
}

void SongEditorView::relayout(bool anchor) {
    if (anchor) {
        first_bar_ = bar_of(song(), song().song_position);
    }
    // The new layout is built aside so the old one remains for comparison. The scroll fields are
    // clamped before lay_out() gets them, and layout_ is replaced before update_scroll_ranges(),
    // which takes its page step from it.
    EditorLayout next;
    next.bars = geometry_.bars_shown(client_width());
    next.rows = geometry_.rows_shown(client_height());
    top_ = std::clamp(top_, 0, kTracks - next.rows);
    first_bar_ = std::clamp<uint32_t>(first_bar_, 1, kLastBar);
    next.first_bar = first_bar_;
    next.top = top_;
    lay_out(next, song(), index_, regions());
    const EditorLayout before = std::move(layout_);
    layout_ = std::move(next);
    update_scroll_ranges();
    invalidate_changes(before);
}

// Only what differs from what was drawn is repainted: cell by cell, the track names by row,
// the header as one.
void SongEditorView::invalidate_changes(const EditorLayout& before) {
    const EditorLayout& l = layout_;
    // A changed size or scroll place shifts which bar and track each cell stands for, so the whole
    // view is repainted instead of comparing cells.
    if (full_repaint_ || before.bars != l.bars || before.rows != l.rows ||
        before.first_bar != l.first_bar || before.top != l.top) {
        full_repaint_ = false;
        invalidated_ = l.rows * l.bars;
        update();
        return;
    }
    invalidated_ = 0;
    if (before.bookmark_names != l.bookmark_names || before.position_column != l.position_column)
        update(header_rect(geometry_, l.bars));
    for (int r = 0; r < l.rows; ++r) {
        if (before.track_texts[size_t(r)] != l.track_texts[size_t(r)] ||
            before.track_selected[size_t(r)] != l.track_selected[size_t(r)])
            update(track_rect(geometry_, r));
        for (int j = 0; j < l.bars; ++j)
            if (before.at(r, j) != l.at(r, j)) {
                update(cell_rect(geometry_, r, j)); // its outline is shared with the neighbours'
                ++invalidated_;
            }
    }
}

void SongEditorView::notify(uint16_t command, int32_t lparam) {
    ViewWindow::notify(command, lparam);
    switch (command) {
    case view_changed:
        // A selection change made here changes no notes and keeps the view where it is.
        if (own_change_) {
            relayout();
            return;
        }
        index_.rebuild(song());
        relayout((lparam >> 16) != 0);
        return;
    case view_position: {
        // Five times a second while playing: nothing to lay out while the bar stays the same.
        const uint32_t bar = bar_of(song(), song().song_position);
        // With first_bar_ 5 and 8 columns, bars 5 to 12 are inside. Bar 9 is column 4 and returns
        // early if already marked there; bar 13 is outside and becomes the new first column.
        const bool outside = bar < first_bar_ || bar >= first_bar_ + uint32_t(layout_.bars);
        if (!outside && layout_.first_bar == first_bar_ &&
            layout_.position_column == int(bar - first_bar_))
            return;
        relayout(outside);
        return;
    }
    case kEditBookmarks:
        edit_bookmarks();
        return;
    default:
        return;
    }
}

void SongEditorView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect client(0, 0, client_width(), client_height());
    p.setClipRect(client);
    colours_.text = palette().color(QPalette::WindowText);
    colours_.window = palette().color(QPalette::Base);
    // The region, not its bounding rectangle: two changed cells far apart repaint two cells.
    const QRegion dirty = event->region() & client;
    // Space right of the last column or below the last row belongs to no cell, so the background
    // is cleared first.
    for (const QRect& r : dirty) p.fillRect(r, colours_.window);
    painted_ = paint_editor(p, layout_, geometry_, colours_, dirty);
    ++paints_;
}

void SongEditorView::resizeEvent(QResizeEvent* event) {
    ViewWindow::resizeEvent(event);
    const int bw = vbar_->sizeHint().width(), bh = hbar_->sizeHint().height();
    vbar_->setGeometry(width() - bw, 0, bw, height() - bh);
    hbar_->setGeometry(0, height() - bh, width() - bw, bh);
    relayout();
}

void SongEditorView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        measure();
        // The same counts of rows and columns can fit with other pixel sizes, which the layout
        // comparison wouldn't notice.
        full_repaint_ = true;
        relayout();
    }
    ViewWindow::changeEvent(event);
}

// Common path for selection edits: applies `change` to the song as a tracks-only change, lays out
// again and then tells the host. own_change_ is set around apply() so that a view_changed arriving
// meanwhile skips the index rebuild and the anchoring.
void SongEditorView::change_selection(const std::function<void(Song&)>& change) {
    SongChange c;
    c.touches = touch_tracks;
    c.marks_changed = false;
    own_change_ = true;
    host_.document().apply(c, [&](Song& s) {
        change(s);
        s.trkinfo[size_t(current())].selected = 1; // the current track is always selected
        return true;
    });
    own_change_ = false;
    relayout();
    host_.selection_changed();
}

// The ends may come in either order. With clear_outside false, tracks outside keep their state, so
// the range is added to the selection.
void SongEditorView::select_range(Song& s, int from, int to, bool clear_outside) {
    const int lo = std::min(from, to), hi = std::max(from, to);
    for (int t = 0; t < kTracks; ++t) {
        if (t >= lo && t <= hi)
            s.trkinfo[size_t(t)].selected = 1;
        else if (clear_outside)
            s.trkinfo[size_t(t)].selected = 0;
    }
}

void SongEditorView::scroll_to_track(int top) {
    top_ = std::clamp(top, 0, kTracks - layout_.rows);
    relayout();
}

void SongEditorView::scroll_to_bar(uint32_t bar) {
    first_bar_ = std::clamp<uint32_t>(bar, 1, kLastBar);
    relayout();
}

void SongEditorView::move_track(int key, bool ctrl) {
    const int cur = current(), rows = std::max(1, layout_.rows);
    int next = cur;
    // Up, Down and End keep the selection with Ctrl and replace it without; the Page keys and Home
    // replace it regardless. Ctrl+End adds the stretch from the current track to the last.
    bool clear = !ctrl, range = false;
    switch (key) {
    case Qt::Key_Up:
        if (cur == 0) return;
        next = cur - 1;
        break;
    case Qt::Key_Down:
        if (cur == kTracks - 1) return;
        next = cur + 1;
        break;
    case Qt::Key_PageUp:
        next = std::max(0, cur - rows);
        clear = true;
        break;
    case Qt::Key_PageDown:
        next = std::min(kTracks - 1, cur + rows);
        clear = true;
        break;
    case Qt::Key_Home:
        next = 0;
        clear = true;
        break;
    case Qt::Key_End:
        next = kTracks - 1;
        range = ctrl;
        break;
    default:
        return;
    }
    // Scrolls just far enough: with 10 rows from top_ 0, moving to track 10 gives top_ 1. This is
    // set before change_selection(), whose relayout() shows it.
    if (next < top_)
        top_ = next;
    else if (next >= top_ + rows)
        top_ = next - rows + 1;
    change_selection([&](Song& s) {
        if (clear)
            for (TrkInfo& t : s.trkinfo) t.selected = 0;
        if (range) select_range(s, cur, next, false);
        s.current_track = next;
    });
    anchor_ = next;
}

void SongEditorView::go_to_bar(uint32_t bar) {
    bar = std::clamp<uint32_t>(bar, 1, kLastBar);
    host_.set_position(start_of_bar(song(), bar));
    // Shifts the view only if the bar lies outside: with bars 5 to 12 shown, bar 13 makes
    // first_bar_ 6 and bar 3 makes it 3.
    if (bar < first_bar_)
        first_bar_ = bar;
    else if (bar >= first_bar_ + uint32_t(layout_.bars))
        first_bar_ = bar - uint32_t(layout_.bars) + 1;
    relayout();
}

// Left and Right: the start of the bar before or after the position's bar.
void SongEditorView::move_position_bars(int bars) {
    if (host_.playing()) return;
    const uint32_t bar = bar_of(song(), song().song_position);
    // Signed arithmetic lets bar 1 minus 1 reach 0 and be lifted to 1 rather than wrap to a huge
    // bar.
    const int64_t to = std::max<int64_t>(1, int64_t(bar) + bars);
    go_to_bar(uint32_t(to));
}

void SongEditorView::on_hbar_action(int action) {
    if (host_.playing()) {
        // Qt has already moved the slider when an action is signalled; putting it back keeps it on
        // the shown bar during playback.
        hbar_->setSliderPosition(int(first_bar_));
        return;
    }
    const uint32_t bar = bar_of(song(), song().song_position);
    const int page = std::max(1, layout_.bars);
    // Position and view move by the same step but from their own places: with the position in bar
    // 10 and the view at 3, a single step forward gives 11 and 4. Signed values let a step below 1
    // be clamped instead of wrapping.
    int64_t to = bar, view = first_bar_;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        to = bar + 1, view = first_bar_ + 1;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        to = int64_t(bar) - 1, view = int64_t(first_bar_) - 1;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        to = bar + page, view = first_bar_ + page;
        break;
    case QAbstractSlider::SliderPageStepSub:
        to = int64_t(bar) - page, view = int64_t(first_bar_) - page;
        break;
    case QAbstractSlider::SliderMove:
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
        to = view = hbar_->sliderPosition();
        break;
    default:
        return;
    }
    to = std::clamp<int64_t>(to, 1, kLastBar);
    first_bar_ = uint32_t(std::clamp<int64_t>(view, 1, kLastBar));
    host_.set_position(start_of_bar(song(), uint32_t(to)));
    // Replaces the slider place Qt worked out for the action with the stepped and clamped
    // first_bar_.
    hbar_->setSliderPosition(int(first_bar_));
    relayout();
}

void SongEditorView::shift_time(bool insert) {
    if (host_.playing()) {
        host_.beep();
        return;
    }
    SongChange c;
    c.touches = touch_events;
    c.label = insert ? "Insert" : "Delete";
    c.restructures = true;
    for (int t = 0; t < kTracks; ++t)
        if (song().trkinfo[size_t(t)].selected) c.tracks.push_back(t);
    // An empty stretch (no region marked) inserts nothing: no undo step is taken for it.
    if (c.tracks.empty() || (insert && !editing::shift_span(song(), regions()))) return;
    Msg result = Msg::none;
    const editing::EditState& state = host_.edit_state();
    // The callback returns false on an error message or when an insert changed nothing, so `done`
    // alone can't tell why. `result` carries the message out, to be reported after apply() has
    // returned.
    const bool done = host_.document().apply(c, [&](Song& s) {
        if (insert) {
            bool changed = false;
            result = editing::insert_time(s, state.regions, &changed);
            return result == Msg::none && changed;
        }
        result = editing::delete_time(s, state.scope());
        return result == Msg::none;
    });
    if (result != Msg::none)
        host_.report(result);
    else if (!done && host_.document().clock_running())
        host_.beep(); // refused: the engine reads the song while the clock runs
}

void SongEditorView::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        move_track(event->key(), ctrl);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool up = event->key() == Qt::Key_PageUp;
        if (!ctrl) {
            move_track(event->key(), false);
            return;
        }
        // Ctrl turns the Page keys from tracks to bars, through the horizontal bar's own handler,
        // which ignores them while playing.
        on_hbar_action(up ? QAbstractSlider::SliderPageStepSub
                          : QAbstractSlider::SliderPageStepAdd);
        return;
    }
    case Qt::Key_Home:
        if (ctrl)
            host_.rewind();
        else
            move_track(Qt::Key_Home, false);
        return;
    case Qt::Key_End:
        move_track(Qt::Key_End, ctrl);
        return;
    case Qt::Key_Left:
        move_position_bars(-1);
        return;
    case Qt::Key_Right:
        move_position_bars(1);
        return;
    case Qt::Key_Insert:
        shift_time(true);
        return;
    case Qt::Key_Delete:
        shift_time(false);
        return;
    case Qt::Key_F1:
        host_.help(kHelpContext);
        return;
    default:
        break;
    }
    // Keys not used here are offered to the transport first and reach the base class only if it
    // declines them.
    if (!host_.transport_key(*event)) ViewWindow::keyPressEvent(event);
}

// Marks the bars from one to the other (either way round) as one region.
void SongEditorView::mark_bars(uint32_t from_bar, uint32_t to_bar, bool replace_last) {
    const uint32_t lo = std::min(from_bar, to_bar), hi = std::max(from_bar, to_bar);
    // The region's last tick is one before the next bar: bars 3 to 5 run from the start of bar 3
    // to the start of bar 6 minus 1.
    const uint32_t start = start_of_bar(song(), lo), end = start_of_bar(song(), hi + 1) - 1;
    // A drag rewrites the region its press added rather than piling up one per move.
    if (replace_last && regions().count)
        regions().replace_last(start, end);
    else
        regions().add(start, end);
}

void SongEditorView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        popup_->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    const EditorGeometry::Hit hit = geometry_.hit(at.x(), at.y(), layout_.bars, layout_.rows);
    if (hit.area != EditorGeometry::Area::grid && hit.area != EditorGeometry::Area::names) return;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int track = top_ + hit.row;
    button_down_ = true;
    drag_ctrl_ = ctrl;
    drag_row_ = hit.row;
    drag_in_grid_ = hit.area == EditorGeometry::Area::grid;
    if (drag_in_grid_) {
        drag_start_bar_ = first_bar_ + uint32_t(hit.column);
        // A plain press starts a new set of regions; Ctrl keeps the earlier ones. The one-bar
        // region added next is what the drag then stretches.
        if (!ctrl) regions().clear();
        mark_bars(drag_start_bar_, drag_start_bar_, false);
    }
    // Shift keeps the old anchor, so the range runs from there to the clicked track.
    if (!shift) anchor_ = track;
    change_selection([&](Song& s) {
        if (!ctrl)
            for (TrkInfo& t : s.trkinfo) t.selected = 0;
        if (shift) select_range(s, anchor_, track, false);
        s.current_track = track;
    });
}

void SongEditorView::drag_to(const QPoint& at, bool ctrl) {
    const EditorGeometry& g = geometry_;
    const int rows = layout_.rows, bars = layout_.bars;
    // Sideways scrolling is tested first, so it wins in a corner, and it applies only to drags
    // begun in the grid. Left of the grid at bar 1 nothing scrolls sideways, and the row tests
    // decide.
    if (drag_in_grid_ && at.x() >= g.bar_x(bars))
        scroll_direction_ = 1;
    else if (drag_in_grid_ && at.x() < g.grid_left() && first_bar_ > 1)
        scroll_direction_ = 2;
    else if (at.y() < g.header_height())
        scroll_direction_ = 3;
    else if (at.y() >= g.row_y(rows))
        scroll_direction_ = 4;
    else
        scroll_direction_ = 0;
    if (scroll_direction_) {
        // Restarting a running timer would begin its interval anew, and steady mouse movement
        // could then hold off the ticks.
        if (!scroll_timer_.isActive()) scroll_timer_.start();
        return;
    }
    scroll_timer_.stop();
    const EditorGeometry::Hit hit = g.hit(at.x(), at.y(), bars, rows);
    const int row = std::clamp(hit.row, 0, std::max(0, rows - 1));
    if (drag_in_grid_) {
        const int column = std::clamp(hit.column, 0, bars - 1);
        mark_bars(drag_start_bar_, first_bar_ + uint32_t(column), true);
    }
    drag_row_ = row;
    const int track = top_ + row;
    change_selection([&](Song& s) {
        // Without Ctrl, tracks outside the range are cleared, so dragging back towards the anchor
        // shrinks the selection.
        select_range(s, anchor_, track, !ctrl);
        s.current_track = track;
    });
}

void SongEditorView::mouseMoveEvent(QMouseEvent* event) {
    if (!button_down_) return;
    drag_to(event->position().toPoint(), event->modifiers() & Qt::ControlModifier);
}

void SongEditorView::autoscroll() {
    if (!button_down_) {
        scroll_timer_.stop();
        return;
    }
    const int rows = layout_.rows;
    // Stays -1 for sideways steps, which leave the selection alone and need only a relayout.
    int track = -1;
    switch (scroll_direction_) {
    case 1:
        // With 8 columns the view stops at first_bar_ 992, where bar 999 is the last one shown.
        if (first_bar_ + uint32_t(layout_.bars) > kLastBar) return;
        ++first_bar_;
        if (drag_in_grid_)
            mark_bars(drag_start_bar_, first_bar_ + uint32_t(layout_.bars) - 1, true);
        break;
    case 2:
        if (first_bar_ <= 1) return;
        --first_bar_;
        if (drag_in_grid_) mark_bars(drag_start_bar_, first_bar_, true);
        break;
    case 3:
        if (top_ <= 0) return;
        --top_;
        track = top_;
        break;
    case 4:
        if (top_ + rows >= kTracks) return;
        ++top_;
        track = top_ + rows - 1;
        break;
    default:
        return;
    }
    if (track < 0) {
        relayout();
        return;
    }
    change_selection([&](Song& s) {
        // A timer tick carries no key event, so Ctrl as it was at the press is used.
        select_range(s, anchor_, track, !drag_ctrl_);
        s.current_track = track;
    });
}

void SongEditorView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !button_down_) return;
    scroll_timer_.stop();
    button_down_ = false;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // After a plain grid drag the song position goes to the start of the last region, if that bar
    // is in view; scrolling during the drag may have moved it out.
    if (drag_in_grid_ && !ctrl && !host_.playing() && regions().count) {
        const uint32_t start = regions().start[size_t(regions().count - 1)];
        const uint32_t bar = bar_of(song(), start);
        if (bar >= first_bar_ && bar < first_bar_ + uint32_t(layout_.bars))
            host_.set_position(start);
    }
    drag_in_grid_ = false;
    // The host hears of the new regions here, once the drag is over, and not for each move.
    host_.regions_changed();
    host_.selection_changed();
    relayout();
}

void SongEditorView::edit_bookmarks() {
    run_bookmarks_dialog(host_, this);
}

} // namespace virella

/*
 * Shows the song's tracks as a grid and turns keys, clicks and drags into changes of the cursor,
 * the selection and the track settings. Input handlers either move the selection through
 * change_selection or edit cells through edit_tracks, and both hand a function to the host's
 * document, which holds the song. Layout runs in a fixed order: measure() builds the column
 * geometry from the font, update_scroll_ranges() fits the row count and scroll positions to the
 * window, then the rows are laid out and painted. Both scroll positions change through the scroll
 * bars, whose handlers write them into layout_.
 */
#include "track_sheet_view.h"

#include "dialogs/message_presenter.h"
#include "dialogs/new_view_menu.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

namespace virella {

namespace {

// Columns that edit_current() may open during playback. Keypad steps do not ask this;
// step_current() passes the playing state on to step_cell() instead.
bool plays_while_running(int column) {
    return column == col_name || column == col_status || column == col_patch || column == col_vol ||
           column == col_pan;
}

} // namespace

TrackSheetView::TrackSheetView(SheetHost& host, QWidget* parent)
    : ViewWindow(QStringLiteral("TrkSheet"), 0, parent), host_(host) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt delivers mouse moves only while a button is held, which is all that
    // drag selection needs.
    setMouseTracking(false);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_->setObjectName("vscroll");
    hbar_->setObjectName("hscroll");
    hbar_->setSingleStep(10);
    // A vertical scroll puts other tracks in the rows, so they are laid out again; the horizontal
    // handler below only shifts what is there and needs just a repaint.
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) {
        layout_.top = v;
        relayout();
    });
    connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) {
        layout_.scroll_x = v;
        update();
    });
    // The menu holds no logic of its own: a chosen identifier goes to the host as a command, and
    // the host also decides which entries are enabled.
    popup_ = make_new_view_menu(
        this, "TrkSheetPopup", [this](uint16_t id) { host_.command(id); },
        [this](uint16_t id) { return host_.command_enabled(id); });
    // While a drag is held outside the rows, the sheet scrolls one track per tick, so about ten
    // tracks a second.
    scroll_timer_.setInterval(100);
    connect(&scroll_timer_, &QTimer::timeout, this, &TrackSheetView::autoscroll);
    // The geometry must exist before relayout(), which derives the visible row count and the
    // horizontal range from it.
    measure();
    relayout();
}

// Rebuilds the column geometry from the widget's current font. Whoever calls this must call
// relayout() afterwards, because the row count and scroll ranges still fit the old geometry.
void TrackSheetView::measure() {
    const QFontMetrics fm(font());
    SheetMetrics m;
    m.char_width = std::max(1, fm.averageCharWidth());
    m.line_height = fm.height() + fm.leading();
    // The font metrics are captured by value, so the function stays valid after the local fm is
    // gone.
    m.extent = [fm](const std::string& s) {
        return fm.horizontalAdvance(QString::fromLatin1(s.c_str()));
    };
    layout_.geometry = SheetGeometry::from(m);
}

// Width left for the sheet beside the vertical bar. It uses the bar's size hint, not its placed
// geometry, so the result is right even before resizeEvent() has positioned the bars; a tiny
// window gives 0.
int TrackSheetView::client_width() const {
    return std::max(0, width() - vbar_->sizeHint().width());
}

int TrackSheetView::client_height() const {
    return std::max(0, height() - hbar_->sizeHint().height());
}

// Fits both scroll bars and positions to the window. The row count comes first because the
// vertical limit is kTracks minus the rows shown: when the window grows, a top track beyond the
// new limit is pulled back so the last rows stay filled.
void TrackSheetView::update_scroll_ranges() {
    layout_.rows = layout_.geometry.visible_rows(client_height());
    // Unblocked, setRange() or setValue() could emit valueChanged, whose vertical handler calls
    // relayout() and so re-enters this function halfway through.
    const QSignalBlocker bv(vbar_), bh(hbar_);
    vbar_->setRange(0, kTracks - layout_.rows);
    vbar_->setPageStep(std::max(1, layout_.rows));
    layout_.top = std::clamp(layout_.top, 0, kTracks - layout_.rows);
    vbar_->setValue(layout_.top);
    // Pixels of the sheet that do not fit: a sheet 800 wide in a client area of 600 scrolls from 0
    // to 200, and one that fits gets the range 0 to 0.
    const int extra = std::max(0, layout_.geometry.width - client_width());
    hbar_->setRange(0, extra);
    hbar_->setPageStep(std::max(1, client_width()));
    layout_.scroll_x = std::clamp(layout_.scroll_x, 0, extra);
    hbar_->setValue(layout_.scroll_x);
}

void TrackSheetView::relayout() {
    update_scroll_ranges();
    lay_out_rows(layout_, song());
    update();
}

void TrackSheetView::notify(uint16_t command, int32_t lparam) {
    ViewWindow::notify(command, lparam);
    if (command == view_changed) relayout();
}

void TrackSheetView::resizeEvent(QResizeEvent* event) {
    ViewWindow::resizeEvent(event);
    const int bw = vbar_->sizeHint().width(), bh = hbar_->sizeHint().height();
    // Each bar stops short of the other, leaving the bottom right corner free.
    vbar_->setGeometry(width() - bw, 0, bw, height() - bh);
    hbar_->setGeometry(0, height() - bh, width() - bw, bh);
    relayout();
}

// The MDI window activates the sheet before the click that did it reaches the sheet: the
// activation is remembered until the event loop turns.
void TrackSheetView::watch_activation() {
    // Does nothing until the parent is an MDI sub-window. Remembering the watched one keeps a
    // repeated call from connecting a second handler to it.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || sub == watched_) return;
    watched_ = sub;
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                // Only the step from inactive to active counts; other state changes of an already
                // active window, such as maximising, must not swallow the next click.
                if ((now & Qt::WindowActive) && !(before & Qt::WindowActive)) {
                    just_activated_ = true;
                    QTimer::singleShot(0, this, [this] { just_activated_ = false; });
                }
            });
}

void TrackSheetView::changeEvent(QEvent* event) {
    // The sub-window can become the parent after construction, so the hook is attached here and
    // not in the constructor.
    if (event->type() == QEvent::ParentChange) watch_activation();
    if (event->type() == QEvent::FontChange) {
        measure();
        relayout();
    }
    ViewWindow::changeEvent(event);
}

void TrackSheetView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Keeps the drawing out of the strips taken by the scroll bars and the corner between them.
    p.setClipRect(0, 0, client_width(), client_height());
    // Read at each paint, so a changed palette shows without a handler of its own.
    colours_.text = palette().color(QPalette::WindowText);
    colours_.window = palette().color(QPalette::Base);
    paint_sheet(p, layout_, colours_, client_width(), client_height(), texts_);
}

// The song's current track, or 0 when the stored number is outside the sheet, so callers can index
// trkinfo with it directly.
int TrackSheetView::current() const {
    const int c = song().current_track;
    return c >= 0 && c < kTracks ? c : 0;
}

std::vector<int> TrackSheetView::selected_tracks() const {
    std::vector<int> out;
    for (int t = 0; t < kTracks; ++t)
        if (song().trkinfo[size_t(t)].selected) out.push_back(t);
    return out;
}

// Common path for every cursor and selection move. The change function may clear all marks, since
// the current track is marked again after it. Routing and following come last, when the document
// already holds the new current track.
void TrackSheetView::change_selection(const std::function<void(Song&)>& change) {
    SongChange c;
    c.touches = touch_tracks;
    c.marks_changed = false;
    host_.document().apply(c, [&](Song& s) {
        change(s);
        s.trkinfo[size_t(current())].selected = 1; // the cursor's track is always selected
        return true;
    });
    host_.route_input();
    host_.follow(current());
}

// The selection is read before the edit runs and recorded as the tracks concerned. Returns what
// the document's apply() returns.
bool TrackSheetView::edit_tracks(const char* label, unsigned touches,
                                 const std::function<bool(Song&)>& edit) {
    SongChange c;
    c.touches = touches;
    c.tracks = selected_tracks();
    c.label = label;
    return host_.document().apply(c, edit);
}

// Clears every mark, including this track's own; change_selection() then marks it again as the
// current one. The anchor moves too, so a later Shift click extends from here.
void TrackSheetView::select_one(int track) {
    anchor_ = track;
    change_selection([&](Song& s) {
        for (TrkInfo& t : s.trkinfo) t.selected = 0;
        s.current_track = track;
    });
}

// Marks the tracks between the two ends, both included and in either order. Without clear_outside
// it only adds marks; with it the range becomes the whole selection.
void TrackSheetView::select_range(Song& s, int from, int to, bool clear_outside) {
    const int lo = std::min(from, to), hi = std::max(from, to);
    for (int t = 0; t < kTracks; ++t) {
        if (t >= lo && t <= hi)
            s.trkinfo[size_t(t)].selected = 1;
        else if (clear_outside)
            s.trkinfo[size_t(t)].selected = 0;
    }
}

// Goes through the scroll bar so that bar, layout_.top and rows stay in step; setting the value it
// already has emits nothing and costs no relayout.
void TrackSheetView::scroll_to_top(int track) {
    vbar_->setValue(std::clamp(track, 0, kTracks - layout_.rows));
}

void TrackSheetView::scroll_x(int pixels) {
    hbar_->setValue(pixels);
}

void TrackSheetView::set_current_column(int column) {
    layout_.current_column = std::clamp(column, 0, kEditableColumns - 1);
    ensure_column_visible();
    update();
}

// Scrolls just far enough to show the column. With a client width of 300 at scroll 0, a column
// from 280 to 340 scrolls to 40, which puts its right edge at the window's.
void TrackSheetView::ensure_column_visible() {
    const SheetGeometry& g = layout_.geometry;
    const int c = layout_.current_column;
    const int left = g.left[size_t(c)], right = g.right[size_t(c)];
    if (left < layout_.scroll_x)
        scroll_x(left);
    else if (right > layout_.scroll_x + client_width())
        scroll_x(right - client_width());
}

// Works out the new track, the new top row and what happens to the marks, then applies them
// together at the end. `clear` drops the old selection and `range` adds the tracks between the old
// and new cursor.
void TrackSheetView::move_cursor(int key, bool shift, bool ctrl) {
    const int cur = current(), rows = std::max(1, layout_.rows), top = layout_.top;
    const int last_top = kTracks - rows;
    const bool visible = cur >= top && cur < top + rows;
    int next = cur, new_top = top;
    bool clear = !shift;
    bool range = false;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool down = key == Qt::Key_Down;
        // With the cursor scrolled out of sight, the first press only brings it back to an edge
        // row and keeps the selection. With 10 rows from track 20, a cursor at 5 lands on 20; one
        // at 40 lands on 29 with Up and on 20 with Down.
        if (!visible) {
            next = (down || cur < top) ? top : top + rows - 1;
            clear = false;
            break;
        }
        if ((!down && cur == 0) || (down && cur == kTracks - 1)) return;
        next = cur + (down ? 1 : -1);
        if (next < top) new_top = next;
        // Scrolls by one row when the cursor leaves the bottom: with 10 rows from 20, moving to 30
        // makes 21 the top.
        if (next >= top + rows) new_top = next - rows + 1;
        break;
    }
    case Qt::Key_PageDown:
        if (!visible || cur == kTracks - 1) return;
        // Less than a page from the end, the cursor goes to the last track. Otherwise cursor and
        // top both advance by a page, the top stopping where the last row is filled.
        if (cur + rows > kTracks - 1) {
            next = kTracks - 1;
            new_top = last_top;
        } else {
            next = cur + rows;
            new_top = std::min(last_top, top + rows);
        }
        range = shift;
        break;
    case Qt::Key_PageUp:
        if (!visible || cur == 0) return;
        // Page Up and Home drop the old selection whatever the modifiers; Shift extends only with
        // the arrows and Page Down.
        clear = true;
        next = std::max(0, cur - rows);
        new_top = std::max(0, top - rows);
        break;
    case Qt::Key_Home:
        clear = true;
        next = 0;
        new_top = 0;
        layout_.current_column = col_name;
        ensure_column_visible();
        break;
    case Qt::Key_End:
        // Ctrl+End keeps the marks and adds everything from the cursor to the last track; plain
        // End selects the last track alone.
        clear = !ctrl;
        range = ctrl;
        next = kTracks - 1;
        new_top = last_top;
        break;
    default:
        return;
    }
    change_selection([&](Song& s) {
        if (clear)
            for (TrkInfo& t : s.trkinfo) t.selected = 0;
        if (range) select_range(s, cur, next, false);
        s.current_track = next;
    });
    // A later Shift click or drag extends from where the keyboard left the cursor.
    anchor_ = next;
    scroll_to_top(new_top);
}

void TrackSheetView::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        move_cursor(event->key(), shift, ctrl);
        return;
    case Qt::Key_Left:
        set_current_column(layout_.current_column == 0 ? kEditableColumns - 1
                                                       : layout_.current_column - 1);
        return;
    case Qt::Key_Right:
        set_current_column((layout_.current_column + 1) % kEditableColumns);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        edit_current();
        return;
    case Qt::Key_F1:
        host_.help(500);
        return;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // Plus and minus on the main keyboard are not steps; they go on to the transport like
        // other unused keys.
        if (keypad) {
            step_current(event->key() == Qt::Key_Plus ? 1 : -1, ctrl);
            return;
        }
        break;
    default:
        break;
    }
    // The transport is offered the key first, and the base window gets only what it refuses.
    if (!host_.transport_key(*event)) ViewWindow::keyPressEvent(event);
}

// The host is given a track and a kind but no value, so callers run this after the edit has stored
// the new settings. A bank change takes two sends, the program following the bank.
void TrackSheetView::send_for(const std::vector<int>& tracks, StepSend what) {
    for (int t : tracks) {
        if (what == StepSend::bank_and_program) {
            host_.send(t, StepSend::bank_and_program);
            host_.send(t, StepSend::program);
        } else if (what != StepSend::none) {
            host_.send(t, what);
        }
    }
}

void TrackSheetView::step_current(int delta, bool ctrl) {
    const int column = layout_.current_column;
    const bool playing = host_.playing();
    if (column == col_solo) {
        if (playing || selected_tracks().size() != 1) return;
        const int cur = current();
        // solo_track is one-based with 0 for none: soloing track index 4 stores 5. Plus needs a
        // track whose play_status is 1 and that is not yet soloed; minus needs the soloed track
        // itself.
        const bool solo = song().solo_track == cur + 1;
        if ((delta > 0 && (solo || song().trkinfo[size_t(cur)].play_status != 1)) ||
            (delta < 0 && !solo))
            return;
        edit_tracks("Solo", touch_tracks, [&](Song& s) {
            s.solo_track = delta > 0 ? uint8_t(cur + 1) : 0;
            return true;
        });
        return;
    }
    if (column == col_name || column == col_instrument) return;
    // The output ports are asked for once, before the edit, and shared by all selected tracks.
    const StepContext ctx{playing, ctrl, host_.output_ports()};
    std::vector<int> changed;
    StepSend send = StepSend::none;
    bool route = false;
    edit_tracks(column_header(column), touch_tracks, [&](Song& s) {
        for (int t : selected_tracks()) {
            const StepResult r = step_cell(s.trkinfo[size_t(t)], column, delta, ctx);
            if (!r.changed) continue;
            changed.push_back(t);
            send = r.send;
            route = route || r.route_input;
        }
        // False when no selected cell could move, for instance at the end of its range; the list
        // is then empty and nothing is sent.
        return !changed.empty();
    });
    send_for(changed, send);
    if (route) host_.route_input();
}

// Asks for each selected track's name in turn and applies each as its own change, so names already
// given stay when the user stops midway.
void TrackSheetView::edit_names() {
    bool cancelled = false;
    for (int t : selected_tracks()) {
        // Asked before the next track's dialog, not at the cancel itself, so cancelling the last
        // one raises no question.
        if (cancelled &&
            host_.presenter().show(this, "Continue?", kMessageTitle, MessageButtons::yes_no,
                                   MessageIcon::question) != answer_yes)
            return;
        const TrkInfo& info = song().trkinfo[size_t(t)];
        const auto name = host_.dialogs().name(
            this, std::string(info.name, strnlen(info.name, sizeof info.name)));
        if (!name) {
            cancelled = true;
            continue;
        }
        SongChange c;
        c.touches = touch_tracks | touch_names;
        c.tracks = {t};
        c.label = "Name";
        host_.document().apply(c, [&](Song& s) {
            TrkInfo& ti = s.trkinfo[size_t(t)];
            // Zeroing first removes the tail of a longer old name: "Bass" over "Piano left" would
            // otherwise keep "o left". At most 20 bytes are then copied.
            std::memset(ti.name, 0, sizeof ti.name);
            std::memcpy(ti.name, name->data(), std::min<size_t>(name->size(), 20));
            return true;
        });
    }
}

// One selected track offers its own value in the dialog; several offer a neutral start, and the
// answer is written to all of them.
void TrackSheetView::edit_value_column(int column) {
    const std::vector<int> sel = selected_tracks();
    const bool one = sel.size() == 1;
    const TrkInfo& t = song().trkinfo[size_t(one ? sel.front() : current())];
    ValueChoice initial;
    switch (column) {
    case col_port:
        initial.value = one ? t.port : 0;
        break;
    case col_chan:
        initial = one && t.channel ? ValueChoice{t.channel, true} : ValueChoice{1, false};
        break;
    case col_pitch:
        initial.value = one ? t.pitch : 0;
        break;
    case col_bank:
        // Bank, patch and volume are stored one higher than shown, with 0 for off: a stored 1 is
        // offered as 0, and choosing 5 stores 6. Channel also uses 0 for off but is stored as
        // shown.
        initial = one && t.bank ? ValueChoice{t.bank - 1, true} : ValueChoice{0, false};
        break;
    case col_patch:
        initial = one && t.patch ? ValueChoice{t.patch - 1, true} : ValueChoice{0, false};
        break;
    case col_vol:
        initial = one && t.volume ? ValueChoice{t.volume - 1, true} : ValueChoice{0, false};
        break;
    case col_pan:
        // Pan is shown around a centre of 0 and stored around 64, so a stored 54 is offered as
        // -10.
        initial.value = one ? t.pan - 64 : 0;
        break;
    default:
        return;
    }
    std::optional<ValueChoice> choice;
    if (column == col_port) {
        if (const auto p = host_.dialogs().port(this, host_.output_names(), initial.value))
            choice = ValueChoice{*p, true};
    } else {
        choice = host_.dialogs().value(this, column, initial, host_.output_ports());
    }
    if (!choice) return;
    const int v = choice->value;
    const bool on = choice->enabled;
    StepSend send = StepSend::none;
    edit_tracks(column_header(column), touch_tracks, [&](Song& s) {
        for (int tr : sel) {
            TrkInfo& ti = s.trkinfo[size_t(tr)];
            switch (column) {
            case col_port:
                ti.port = uint8_t(v);
                break;
            case col_chan:
                ti.channel = on ? uint8_t(v) : 0;
                break;
            case col_pitch:
                ti.pitch = int8_t(v);
                break;
            case col_bank:
                ti.bank = on ? uint16_t(v + 1) : 0, send = StepSend::bank_and_program;
                break;
            case col_patch:
                ti.patch = on ? uint8_t(v + 1) : 0, send = StepSend::program;
                break;
            case col_vol:
                ti.volume = on ? uint8_t(v + 1) : 0, send = StepSend::volume;
                break;
            case col_pan:
                ti.pan = uint8_t(v + 64), send = StepSend::pan;
                break;
            default:
                break;
            }
        }
        return true;
    });
    // Port, channel and pitch leave `send` at none, so nothing goes out for them; port and channel
    // route the input instead.
    send_for(sel, send);
    if (column == col_port || column == col_chan) host_.route_input();
}

// Runs the current column's edit. Status and mode toggle or cycle directly on a single track but
// open a dialog for several, so that all of them end up with the same value.
void TrackSheetView::edit_current() {
    const int column = layout_.current_column;
    const bool playing = host_.playing();
    if (playing && !plays_while_running(column)) return;
    const std::vector<int> sel = selected_tracks();
    switch (column) {
    case col_name:
        edit_names();
        return;
    case col_instrument:
        host_.instrument_dialog(this);
        return;
    case col_solo:
        edit_tracks("Solo", touch_tracks, [&](Song& s) {
            const uint8_t before = s.solo_track;
            toggle_solo(s, current());
            // Reports a change only if toggle_solo() really altered the solo track.
            return s.solo_track != before;
        });
        return;
    case col_status:
        if (sel.size() > 1) {
            if (playing) return;
            const auto st = host_.dialogs().status(this, 1);
            if (!st) return;
            edit_tracks("Status", touch_tracks, [&](Song& s) {
                for (int t : sel) s.trkinfo[size_t(t)].play_status = uint8_t(*st);
                return true;
            });
            return;
        }
        edit_tracks("Status", touch_tracks, [&](Song& s) {
            for (int t : sel) toggle_status(s.trkinfo[size_t(t)], playing);
            return true;
        });
        return;
    case col_mode:
        if (sel.size() > 1) {
            const auto m = host_.dialogs().mode(this, 0);
            if (!m) return;
            edit_tracks("Mode", touch_tracks, [&](Song& s) {
                for (int t : sel) s.trkinfo[size_t(t)].mode = uint8_t(*m);
                return true;
            });
            return;
        }
        edit_tracks("Mode", touch_tracks, [&](Song& s) {
            for (int t : sel) cycle_mode(s.trkinfo[size_t(t)]);
            return true;
        });
        return;
    default:
        edit_value_column(column);
        return;
    }
}

void TrackSheetView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        popup_->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // The first click on a sheet that was not the active window only activates it.
    if (just_activated_) {
        // Returning before dragging_ is set also makes the moves of this press do nothing.
        just_activated_ = false;
        return;
    }
    const QPoint pos = event->position().toPoint();
    const SheetGeometry& g = layout_.geometry;
    const int row = g.row_at(pos.y());
    const int track = layout_.top + row;
    // Clicks on the header, below the last visible row or past the last track are ignored.
    if (pos.y() < g.row_top(0) || row >= layout_.rows || track >= kTracks) return;
    const int column = g.column_at(pos.x() + layout_.scroll_x);
    if (column < kEditableColumns) layout_.current_column = column;
    dragging_ = true;
    ctrl_drag_ = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Pressing a selected track keeps the selection, current track and anchor, so a double click
    // can edit several tracks at once.
    if (song().trkinfo[size_t(track)].selected) {
        update();
        return;
    }
    change_selection([&](Song& s) {
        if (!ctrl_drag_)
            for (TrkInfo& t : s.trkinfo) t.selected = 0;
        // The anchor stays put on a Shift click: from anchor 3, a click on 7 marks 3 to 7, and a
        // further one on 10 marks 3 to 10.
        if (shift) {
            select_range(s, anchor_, track, false);
        } else {
            anchor_ = track;
        }
        s.current_track = track;
    });
}

void TrackSheetView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    const int y = int(event->position().y());
    const SheetGeometry& g = layout_.geometry;
    if (y < g.row_top(0)) {
        scroll_direction_ = 1;
    } else if (y >= g.row_top(layout_.rows)) {
        scroll_direction_ = 2;
    } else {
        scroll_direction_ = 0;
        scroll_timer_.stop();
        const int track = std::min(kTracks - 1, layout_.top + g.row_at(y));
        // Moves within one row would otherwise apply the same selection again for every pixel.
        if (track == current()) return;
        change_selection([&](Song& s) {
            // The range always runs from the anchor, so dragging back shrinks it: from 3 to 8 and
            // back to 5 leaves 3 to 5. If Ctrl was down at the press, 6 to 8 stay marked.
            select_range(s, anchor_, track, !ctrl_drag_);
            s.current_track = track;
        });
        return;
    }
    // Starting a running QTimer restarts its interval, so steady mouse movement would keep putting
    // off the next scroll step.
    if (!scroll_timer_.isActive()) scroll_timer_.start();
}

void TrackSheetView::autoscroll() {
    if (!dragging_ || scroll_direction_ == 0) {
        scroll_timer_.stop();
        return;
    }
    const bool up = scroll_direction_ == 1;
    const int top = layout_.top + (up ? -1 : 1);
    // At either end of the sheet the tick does nothing; the timer runs on until the pointer
    // returns to the rows or the button is released.
    if (top < 0 || top > kTracks - layout_.rows) return;
    scroll_to_top(top);
    // The row just scrolled into view joins the selection, even if the mouse has not moved:
    // scrolling down to top 21 with 10 rows selects up to track 30.
    const int track = up ? top : top + layout_.rows - 1;
    change_selection([&](Song& s) {
        select_range(s, anchor_, track, !ctrl_drag_);
        s.current_track = track;
    });
}

void TrackSheetView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = false;
    scroll_direction_ = 0;
    scroll_timer_.stop();
    host_.route_input();
}

// Qt delivers the second press of a double click here instead of to mousePressEvent(), so the
// column and selection are those left by the first press.
void TrackSheetView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) edit_current();
}

} // namespace virella

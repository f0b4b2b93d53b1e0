// The note editor's mouse: selecting and marking in MARK mode, inserting, resizing and moving
// notes in EDIT mode; and the edits they and the keys make through the document.
#include "note_editor_view.h"

#include "editing/operations.h"
#include "editing/track_ops.h"
#include "notes/note_names.h"
#include "timefmt/timefmt.h"

#include <QGuiApplication>
#include <QMouseEvent>

#include <algorithm>

namespace virella::note {

namespace {
// The bar of an entry: its rows and columns, at least one pixel wide.
QRect bar_rect(const NoteEntry& e) {
    // Columns and rows count from the grid's top left, and right and bottom lie just outside the
    // bar, so left 10 and right 10 give width 1.
    return QRect(e.left, e.top, std::max(e.right - e.left, 1), std::max(e.bottom - e.top, 1));
}
// Pixels at a bar's right end that resize it instead of moving it; Shift selects the wide zone.
// press() and set_cursor_for() both use these, so the cursor shown is the action that follows.
constexpr int kResizeZone = 4, kWideResizeZone = 8;
// Used just for the sounds during a drag; finish_move() copies the note's own velocity.
constexpr int kMovePreviewVelocity = 64;
} // namespace

// Mouse tracking makes Qt send moves with no button down, which the Drag::none branch of move()
// needs for the mouse texts and the cursor.
NoteCanvas::NoteCanvas(NoteEditorView& view) : kit::OverlayCanvas(&view), view_(view) {
    setMouseTracking(true);
    setObjectName(QStringLiteral("canvas"));
}

void NoteCanvas::paint_picture(QPainter& painter, const QRect& dirty) {
    view_.paint(painter, dirty);
}
void NoteCanvas::autoscroll(int direction) {
    view_.scroll_step(direction);
}
void NoteCanvas::mousePressEvent(QMouseEvent* e) {
    view_.press(*e);
}
void NoteCanvas::mouseMoveEvent(QMouseEvent* e) {
    view_.move(*e);
}
void NoteCanvas::mouseReleaseEvent(QMouseEvent* e) {
    view_.release(*e);
}
// Qt reports the second press of a quick pair as a double click; passing it to press() makes two
// fast clicks act as two presses.
void NoteCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
    view_.press(*e);
}
void NoteCanvas::leaveEvent(QEvent*) {
    view_.pointer_left();
}

// Turns a left press into a selection, an insertion or the start of a drag. What a drag needs is
// kept in members until release() ends it; a second left press during a drag is ignored, while the
// right button opens the palette even then.
void NoteEditorView::press(QMouseEvent& event) {
    setFocus();
    if (event.button() == Qt::RightButton) {
        open_palette(event.globalPosition().toPoint());
        return;
    }
    if (event.button() != Qt::LeftButton || drag_ != Drag::none) return;
    const QPoint p = event.position().toPoint() - grid_origin();
    // p counts from the grid's corner but the layout's rectangle from the canvas's, so the corner
    // is added back for the test.
    if (!layout_.grid.contains(p.x() + layout_.grid.left, p.y() + layout_.grid.top)) return;
    if (!editable()) return;
    // The hit is an index into view_.entries, so the entries are rebuilt before it is taken.
    rebuild();
    const int hit = entry_at(view_.entries, p.x(), p.y());
    if (states_[MARK]) {
        if (hit >= 0) {
            select_event(view_.entries[size_t(hit)].index, true);
            return;
        }
        // Both mark lines start in the same column; move() shifts the second and release() turns
        // the two columns into a region.
        drag_ = Drag::mark;
        mark_x_ = p.x();
        canvas_->set_mark_lines(mark_x_, mark_x_);
        return;
    }
    // An empty spot gets its note on the press itself. drag_ stays none, so the release that
    // follows edits nothing.
    if (hit < 0) {
        uint32_t tick = view_.axis.tick_of(p.x());
        if (states_[QUANTIZE]) tick = quantize_start(tick, ppq());
        insert_note(tick, pitch_at(layout_, p.y()), velocity_);
        return;
    }
    // A copy, so the finishing methods still have the note's event and indexes if the entries are
    // rebuilt while the button is down.
    dragged_ = view_.entries[size_t(hit)];
    drag_entry_ = hit;
    const QRect bar = bar_rect(dragged_);
    const int zone = (event.modifiers() & Qt::ShiftModifier) ? kWideResizeZone : kResizeZone;
    // With right at 100, columns from 96 on resize, or from 92 on with Shift. A bar no wider than
    // the zone can only be resized.
    drag_ = p.x() >= dragged_.right - zone ? Drag::resize : Drag::move;
    // Where in the bar it was taken; move() subtracts this so that the bar doesn't jump to put its
    // corner under the pointer.
    grab_ = p - bar.topLeft();
    drag_rect_ = bar;
    // Starting from the note's own pitch keeps move() silent until the drag reaches another one.
    last_pitch_ = dragged_.on.data1;
    canvas_->setCursor(drag_ == Drag::resize ? Qt::SizeHorCursor : Qt::ClosedHandCursor);
    canvas_->set_drag_rect(drag_rect_);
}

// Only the overlays, texts and preview sound follow a drag here; the song changes in release().
void NoteEditorView::move(QMouseEvent& event) {
    const QPoint p = event.position().toPoint() - grid_origin();
    const int gw = layout_.grid_width(), gh = layout_.grid_height();
    switch (drag_) {
    case Drag::none:
        set_mouse_texts(p.x(), p.y(), p.x() >= 0 && p.y() >= 0 && p.x() < gw && p.y() < gh);
        set_cursor_for(p.x(), p.y(), event.modifiers());
        return;
    case Drag::mark:
        canvas_->track_autoscroll(event.position().toPoint());
        canvas_->set_mark_lines(mark_x_, std::clamp(p.x(), 0, gw - 1));
        return;
    // With the bar's left at 40 and a grid 300 wide, x 20 gives right 41 and x 500 gives 300. The
    // upper bound is raised to left + 1 too, because std::clamp needs its bounds in order.
    case Drag::resize: {
        // The right edge stays at least one pixel right of the bar's left edge.
        const int right =
            std::clamp(p.x(), drag_rect_.left() + 1, std::max(gw, drag_rect_.left() + 1));
        drag_rect_.setWidth(right - drag_rect_.left());
        canvas_->set_drag_rect(drag_rect_);
        set_mouse_texts(right, drag_rect_.top(), true);
        return;
    }
    case Drag::move: {
        QPoint top_left = p - grab_;
        // The whole bar stays in the grid, not just the pointer. For a bar larger than the grid
        // the inner max gives 0, which keeps the clamp's bounds in order.
        top_left.setX(std::clamp(top_left.x(), 0, std::max(gw - drag_rect_.width(), 0)));
        top_left.setY(std::clamp(top_left.y(), 0, std::max(gh - drag_rect_.height(), 0)));
        drag_rect_.moveTopLeft(top_left);
        canvas_->set_drag_rect(drag_rect_);
        const int pitch = moved_pitch(layout_, std::clamp(p.y(), 0, gh - 1), drag_rect_.top(),
                                      drag_rect_.top() + drag_rect_.height());
        // The time comes from the bar's left edge, where the note will start, not from the
        // pointer. That is why the texts are set here and not through set_mouse_texts().
        const uint32_t tick = view_.axis.tick_of(drag_rect_.left());
        mouse_pitch_ = QString::fromStdString(host_.note_names().name(pitch)).leftJustified(4);
        mouse_position_ = QString::fromStdString(position_text(song().metermap, ppq(), tick));
        canvas_->invalidate(QRect(0, 0, layout_.width, layout_.grid.top));
        // Mouse moves come far more often than pitch changes; without this test the same note
        // would sound again at each of them.
        if (pitch != last_pitch_) {
            last_pitch_ = pitch;
            Event e = dragged_.on;
            e.status = uint8_t(0x90 | channel_);
            e.data1 = uint8_t(pitch);
            e.data2 = kMovePreviewVelocity;
            host_.preview_note(e, track_);
        }
        return;
    }
    }
}

void NoteEditorView::release(QMouseEvent& event) {
    if (event.button() == Qt::RightButton) return;
    if (event.button() != Qt::LeftButton) return;
    // The drag is over before any edit runs, so code called from the finishing methods finds drag_
    // at none. drag_rect_ and dragged_ keep their values for those methods.
    const Drag drag = std::exchange(drag_, Drag::none);
    canvas_->stop_autoscroll();
    canvas_->clear_overlays();
    canvas_->unsetCursor();
    const QPoint p = event.position().toPoint() - grid_origin();
    if (drag == Drag::mark) {
        const int gw = layout_.grid_width();
        // Columns are clamped to the grid before conversion and ticks to the page after it, so a
        // release outside the canvas still ends the region at the page's edge.
        uint32_t a = view_.axis.tick_of(std::clamp(mark_x_, 0, gw - 1));
        uint32_t b = view_.axis.tick_of(std::clamp(p.x(), 0, gw - 1));
        a = std::clamp(a, view_.page.start, view_.page.end);
        b = std::clamp(b, view_.page.start, view_.page.end);
        // A drag from column 200 back to column 50 gives the larger tick first; regions are added
        // with the lower end first.
        if (a > b) std::swap(a, b);
        editing::RegionList& regions = host_.edit_state().regions;
        // Ctrl adds to the regions already marked; without it the new one replaces them.
        if (!(event.modifiers() & Qt::ControlModifier)) regions.clear();
        regions.add(a, b);
        mark_x_ = -1;
        host_.regions_changed();
        repaint_all();
    } else if (drag == Drag::resize) {
        finish_resize(drag_rect_);
    } else if (drag == Drag::move) {
        finish_move(drag_rect_);
    }
}

// Leaving with the button down is part of a drag, whose texts must stay; otherwise they go back to
// dashes.
void NoteEditorView::pointer_left() {
    if (drag_ != Drag::none) return;
    set_mouse_texts(-1, -1, false);
}

void NoteEditorView::scroll_step(int direction) {
    if (drag_ != Drag::mark) return;
    // One measure forward or back. The subtraction is made only above measure 1, so the unsigned
    // number can't drop to 0: 5 becomes 4, 1 stays 1.
    set_first_measure(first_measure_ + uint32_t(direction > 0 ? 1 : 0) -
                      uint32_t(direction < 0 && first_measure_ > 1 ? 1 : 0));
}

void NoteEditorView::set_mouse_texts(int x, int y, bool inside) {
    QString pitch = QStringLiteral("- - "), position = QStringLiteral("- - - - - ");
    if (inside) {
        pitch =
            QString::fromStdString(host_.note_names().name(pitch_at(layout_, y))).leftJustified(4);
        position =
            QString::fromStdString(position_text(song().metermap, ppq(), view_.axis.tick_of(x)));
    }
    // Most small moves give the same texts; returning here spares a repaint of the strip.
    if (pitch == mouse_pitch_ && position == mouse_position_) return;
    mouse_pitch_ = pitch;
    mouse_position_ = position;
    canvas_->invalidate(QRect(0, 0, layout_.width, layout_.grid.top));
}

// Repeats the choices of press() without acting on them: a change to the hit zones or modes there
// has to be made here too.
void NoteEditorView::set_cursor_for(int x, int y, Qt::KeyboardModifiers mods) {
    const int hit = entry_at(view_.entries, x, y);
    const bool inside = x >= 0 && y >= 0 && x < layout_.grid_width() && y < layout_.grid_height();
    if (!inside) {
        canvas_->unsetCursor();
    } else if (states_[MARK]) {
        canvas_->setCursor(hit >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    } else if (hit < 0) {
        canvas_->setCursor(Qt::CrossCursor);
    } else {
        const int zone = (mods & Qt::ShiftModifier) ? kWideResizeZone : kResizeZone;
        const bool resize = x >= view_.entries[size_t(hit)].right - zone;
        canvas_->setCursor(resize ? Qt::SizeHorCursor : Qt::OpenHandCursor);
    }
}

// ---- Edits

std::optional<uint32_t> NoteEditorView::note_on_index(uint32_t tick, uint8_t status,
                                                      uint8_t pitch) const {
    // Searches only the events at exactly this tick, starting where find_event_at() points.
    // Velocity 0 is passed over, since such a note-on ends a note in MIDI. The edits call this
    // afterwards because inserting or tidying can shift the indexes they had.
    const Track& t = track_events();
    for (uint32_t i = find_event_at(t, tick); i < t.events.size() && t.events[i].time == tick; ++i)
        if (t.events[i].status == status && t.events[i].data1 == pitch && t.events[i].data2 > 0)
            return i;
    return std::nullopt;
}

// The length comes from the palette's note value states. If the document or insert_event()
// refuses, the selection stays where it was; otherwise the new note is found again by time, status
// and pitch, selected and played.
void NoteEditorView::insert_note(uint32_t tick, int pitch, int velocity) {
    const Event on{uint8_t(0x90 | channel_), tick, uint8_t(pitch), uint8_t(velocity), 0};
    const uint32_t duration = entered_duration(states_, ppq());
    SongChange c;
    c.touches = touch_events;
    c.tracks = {track_};
    c.from = tick;
    c.restructures = true;
    c.sender = -1;
    // Undoable like every other edit of the editors (the graph editors and the staff too).
    c.label = "Insert";
    const bool ok = host_.document().apply(
        c, [&](Song& s) { return editing::insert_event(s, track_, on, duration) == Msg::none; });
    if (!ok) return;
    if (auto index = note_on_index(tick, on.status, on.data1)) select_event(*index, true);
}

void NoteEditorView::finish_resize(const QRect& rect) {
    const NoteEntry& e = dragged_;
    // A width has no tick of its own, so it is measured from the page's left edge: if column 30 is
    // tick 1980 and the page starts at 1920, 30 pixels are 60 ticks.
    const uint32_t width_ticks = view_.axis.tick_of(rect.width()) - view_.axis.start;
    // A bar begun before the page ends where its right edge was dropped; one inside it is as
    // long as the rectangle is wide. Either way the note keeps at least one tick.
    uint32_t off_tick =
        e.inside ? e.on.time + width_ticks : view_.axis.tick_of(rect.left() + rect.width());
    off_tick = std::max(off_tick, e.on.time + 1);
    const uint32_t index = e.index, off = e.off;
    SongChange c{touch_events, {track_}, e.on.time, UINT32_MAX, "Edit", true};
    const bool ok = host_.document().apply(c, [&](Song& s) {
        std::vector<Event>& ev = s.patinfo[size_t(track_)].events;
        // No note-off at the remembered index, or an end that didn't change, refuses the edit; the
        // picture is then just repainted.
        if (off >= ev.size() || !is_note_off(ev[off]) || ev[off].time == off_tick) return false;
        ev[off].time = off_tick;
        // A new time can put the note-off out of order among its neighbours, so the track is
        // tidied within the same edit and the note's index looked up again below.
        editing::tidy_track(s, track_);
        return true;
    });
    if (ok) {
        if (auto i = note_on_index(e.on.time, e.on.status, e.on.data1)) select_event(*i, false);
    } else {
        (void)index;
        repaint_all();
    }
}

void NoteEditorView::finish_move(const QRect& rect) {
    const NoteEntry e = dragged_;
    const QRect before = bar_rect(e);
    // Compared with the place press() gave the rectangle, so a drag that comes back to its start
    // counts as a click too.
    if (rect.topLeft() == before.topLeft()) {
        // A click without a move picks the note.
        select_event(e.index, true);
        return;
    }
    const int pitch = last_pitch_ >= 0 ? last_pitch_ : e.on.data1;
    // A column can stand for several ticks. With the left edge unmoved the exact time is kept, so
    // dragging a note straight up doesn't shift it; QUANTIZE may still do so.
    uint32_t tick = rect.left() == before.left() ? e.on.time : view_.axis.tick_of(rect.left());
    if (states_[QUANTIZE]) tick = quantize_start(tick, ppq());
    // Read before the edit, while the old note-on and note-off still stand in the track. The 0
    // below is not used: without a duration no note-off is written.
    const std::optional<uint32_t> old_duration =
        editing::note_duration(track_events().events, e.index);
    const uint32_t duration = old_duration.value_or(0);
    Event on = e.on;
    on.time = tick;
    on.data1 = uint8_t(pitch);
    // Both the old and the new place change, so the edit starts at the earlier: a move from 960 to
    // 480 counts from 480.
    SongChange c{touch_events, {track_}, std::min(tick, e.on.time), UINT32_MAX, "Edit", true};
    const bool ok = host_.document().apply(c, [&](Song& s) {
        std::vector<Event>& ev = s.patinfo[size_t(track_)].events;
        if (e.index >= ev.size() || ev[e.index].status != e.on.status) return false;
        ev[e.index] = on;
        // The note-off is the moved note-on with velocity 0, keeping status and pitch equal so
        // that the two still pair. A note of 240 ticks moved to 960 ends at 1200.
        if (old_duration && e.off < ev.size()) {
            Event off = on;
            off.data2 = 0;
            off.time = tick + duration;
            ev[e.off] = off;
        }
        editing::tidy_track(s, track_);
        return true;
    });
    if (!ok) {
        repaint_all();
        return;
    }
    if (auto i = note_on_index(tick, on.status, on.data1)) select_event(*i, true);
}

void NoteEditorView::delete_highlighted() {
    // view_.highlighted is an index into the entries, so both are brought up to date before it is
    // read; a negative one means that no note is highlighted.
    rebuild();
    if (view_.highlighted < 0) {
        host_.beep();
        return;
    }
    const NoteEntry e = view_.entries[size_t(view_.highlighted)];
    SongChange c{touch_events, {track_}, e.on.time, UINT32_MAX, "Delete", true};
    host_.document().apply(c, [&](Song& s) {
        if (e.index >= s.patinfo[size_t(track_)].events.size()) return false;
        editing::delete_event(s, track_, e.index);
        return true;
    });
    repaint_all();
}

void NoteEditorView::edit_highlighted() {
    rebuild();
    if (view_.highlighted < 0) {
        host_.beep();
        return;
    }
    const NoteEntry e = view_.entries[size_t(view_.highlighted)];
    EventFields f;
    f.status = e.on.status;
    f.time = e.on.time;
    f.data1 = e.on.data1;
    f.data2 = e.on.data2;
    f.duration = editing::note_duration(track_events().events, e.index).value_or(0);
    const EventDialogContext context{song(), host_.note_names(), host_.presenter()};
    const std::optional<EventFields> answer = host_.event_dialogs().edit(this, context, f);
    if (!answer) return;
    const Event on{answer->status, answer->time, answer->data1, answer->data2, 0};
    // Starts at the earlier of the old and new times, as the dialog may move the note either way.
    SongChange c{touch_events, {track_}, std::min(on.time, e.on.time), UINT32_MAX, "Edit", true};
    // Deletion and insertion share one apply() call, so they are one change to the document. A
    // length of 0, which the dialog starts with for a note without a duration, becomes 1 tick.
    const bool ok = host_.document().apply(c, [&](Song& s) {
        if (e.index >= s.patinfo[size_t(track_)].events.size()) return false;
        editing::delete_event(s, track_, e.index);
        return editing::insert_event(s, track_, on, std::max<uint32_t>(answer->duration, 1)) ==
               Msg::none;
    });
    if (ok) {
        if (auto i = note_on_index(on.time, on.status, on.data1)) select_event(*i, false);
    }
}

// Makes an event the current one and moves the song position to it. The host is told only after
// the document holds the new position, and the view follows last.
void NoteEditorView::select_event(uint32_t index, bool play) {
    const std::vector<Event>& ev = track_events().events;
    if (index >= ev.size()) return;
    const Event note = ev[index];
    SongChange c;
    c.marks_changed = false;
    host_.document().apply(c, [&](Song& s) {
        for (int t = 0; t < kTracks; ++t) {
            Track& tr = s.patinfo[size_t(t)];
            tr.current = find_event_at(tr, note.time);
        }
        // Must come after the loop: find_event_at() goes by time alone and can't tell the notes of
        // a chord apart, so this track gets the exact index.
        s.patinfo[size_t(track_)].current = index;
        s.song_position = note.time;
        s.suppress_recompute = true;
        return true;
    });
    host_.position_moved(note.time, this);
    if (play) audition(note);
    follow_position();
    update_status();
}

void NoteEditorView::audition(const Event& note) {
    host_.preview_note(note, track_);
}

// Only the strip is invalidated; paint() then leaves the grid below it alone.
void NoteEditorView::update_status() {
    canvas_->invalidate(QRect(0, 0, layout_.width, layout_.grid.top));
}

} // namespace virella::note

/*
 * Runs the staff window: page layout, drawing, mouse and key editing, paging and printing.
 * rebuild() turns the song, the track and the settings into page_, and painting, hit tests and the
 * status line all read that one page, so it has to be rebuilt whenever its inputs change. Edits go
 * through change(), which passes a function on the song to the document. A press on a note in edit
 * mode opens drag_, moves update its target, and the release turns it into an edit. current_ is an
 * index into the track's events and is therefore dropped when a note is deleted, moved or edited.
 */
#include "staff_view.h"

#include "music_font.h"
#include "staff_print.h"

#include "dialogs/message_presenter.h"
#include "editing/operations.h"
#include "editing/track_ops.h"
#include "notes/note_names.h"
#include "timefmt/timefmt.h"

#include <score/geometry.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QStyle>

#include <algorithm>

namespace virella::staff {

namespace {

constexpr int kNormalUnit = 36, kZoomUnit = 48;
constexpr uint16_t kStaffKind = 0x308;

// Shown by insert_at after a note went in on a channel that the display filter hides.
const QString kChannelWarning = QStringLiteral(
    "Warning: Since this event's channel is different than the displayed channel, this event "
    "will not be displayed until you change the displayed channel to \"All\" or the as the "
    "event's channel.");

// A square owner-drawn paging button with a 3-D frame and a triangle.
class PageButton : public QAbstractButton {
  public:
    // Refuses focus so that a click on the button doesn't take the keyboard away from the view.
    PageButton(bool up, QWidget* parent) : QAbstractButton(parent), up_(up) {
        setObjectName(up ? QStringLiteral("100") : QStringLiteral("101"));
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect().adjusted(0, 0, -1, -1);
        p.fillRect(r, QColor(192, 192, 192));
        const bool down = isDown();
        // The light and dark edges swap while the button is held, which makes the frame look
        // pressed in.
        p.setPen(down ? Qt::darkGray : Qt::white);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(down ? Qt::white : Qt::darkGray);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        // The triangle is half as high as it is wide: at a button width of 20, s is 19 / 4 = 4, so
        // it spans 8 by 4 pixels around the centre.
        const int s = r.width() / 4, cx = r.center().x(), cy = r.center().y();
        QPolygon tri;
        if (up_)
            tri << QPoint(cx - s, cy + s / 2) << QPoint(cx + s, cy + s / 2)
                << QPoint(cx, cy - s / 2);
        else
            tri << QPoint(cx - s, cy - s / 2) << QPoint(cx + s, cy - s / 2)
                << QPoint(cx, cy + s / 2);
        // Switched on only now so that the frame lines above are drawn without smoothing.
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        p.drawPolygon(tri);
    }

  private:
    bool up_;
};

} // namespace

// The strip is a child of the view, and its two buttons call the view's paging directly.
StaffStatus::StaffStatus(StaffView& view) : QWidget(&view) {
    setObjectName(QStringLiteral("StaffStatus"));
    up_ = new PageButton(true, this);
    down_ = new PageButton(false, this);
    connect(up_, &QAbstractButton::clicked, &view, [&view] { view.page_up(); });
    connect(down_, &QAbstractButton::clicked, &view, [&view] { view.page_down(); });
}

void StaffStatus::set_text(const QString& text) {
    // update_status sends a text on each mouse move, so an unchanged one must not cause a repaint.
    if (text == text_) return;
    text_ = text;
    update();
}

// Both buttons are squares as high as the strip, with page down at the right end and page up
// beside it. The properties publish the buttons and their positions and are refreshed here because
// the positions follow the width.
void StaffStatus::resizeEvent(QResizeEvent*) {
    const int side = height();
    down_->setGeometry(width() - side, 0, side, side);
    up_->setGeometry(width() - 2 * side, 0, side, side);
    setProperty("PgUpHandle", QVariant::fromValue<QObject*>(up_));
    setProperty("PgDnHandle", QVariant::fromValue<QObject*>(down_));
    setProperty("BtnOrg1", up_->pos());
    setProperty("BtnOrg2", down_->pos());
}

void StaffStatus::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(192, 192, 192));
    p.setPen(Qt::darkGray);
    p.drawLine(0, height() - 1, width(), height() - 1);
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    // Three fifths of the height: a 16-pixel strip gives 48 / 5 = 9 pixels.
    f.setPixelSize(std::max(height() * 3 / 5, 8));
    p.setFont(f);
    p.setPen(Qt::black);
    // The right margin of two heights plus 4 keeps the text clear of the two square buttons.
    p.drawText(rect().adjusted(4, 0, -2 * height() - 4, 0), Qt::AlignVCenter | Qt::AlignLeft,
               text_);
}

StaffCanvas::StaffCanvas(StaffView& view) : kit::OverlayCanvas(&view), view_(view) {
    setObjectName(QStringLiteral("StaffCanvas"));
    // Without tracking, Qt reports moves only while a button is held, and the status line and the
    // cursor shape would not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}
void StaffCanvas::paint_picture(QPainter& painter, const QRect& dirty) {
    view_.paint(painter, dirty);
}
// The palette needs a screen position since it is a window of its own; press() takes canvas
// coordinates, the same ones page_ is laid out in.
void StaffCanvas::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        view_.open_palette(e->globalPosition().toPoint());
        return;
    }
    if (e->button() == Qt::LeftButton) view_.press(e->position().toPoint(), e->modifiers());
}
void StaffCanvas::mouseMoveEvent(QMouseEvent* e) {
    view_.move(e->position().toPoint());
}
void StaffCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) view_.release(e->position().toPoint(), e->modifiers());
}
// Qt delivers this in place of the second press, so press() has already run for the first click.
void StaffCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) view_.double_click(e->position().toPoint());
}

// The track is clamped to a valid index before anything uses it. The settings are read in the
// initialiser list because rebuild() below needs the zoom state and the layout options.
StaffView::StaffView(kit::EditorHost& host, int track, const char* settings_file, QWidget* parent)
    : ViewWindow(QStringLiteral("Staff"), kStaffKind, parent), host_(host),
      track_(std::clamp(track, 0, kTracks - 1)), settings_file_(settings_file),
      settings_(read_staff_settings(settings_file)) {
    setFocusPolicy(Qt::StrongFocus);
    status_ = new StaffStatus(*this);
    canvas_ = new StaffCanvas(*this);
    // The canvas covers the whole window, including the strip's area, so the strip has to be on
    // top to stay visible.
    status_->raise();
    update_title();
    rebuild();
    update_status(QPoint(-1, -1));
}

// Settings changed in this window reach the file here, when the view is destroyed.
StaffView::~StaffView() {
    write_staff_settings(settings_, settings_file_);
    if (palette_) delete palette_.data();
}

void StaffView::closeEvent(QCloseEvent* e) {
    if (palette_) palette_->close();
    ViewWindow::closeEvent(e);
}

const Song& StaffView::song() const {
    return host_.document().song();
}
// Resolution 0 means 480, so callers never divide by zero or lay out with an empty beat.
uint32_t StaffView::ppq() const {
    return song().songinfo.resolution ? song().songinfo.resolution : 480;
}

// Mirrors source_of in the printing code: the same default resolution and the same cap of 14 on
// the key, so screen and paper agree.
score::TrackSource StaffView::source() const {
    score::TrackSource src;
    src.events = song().patinfo[size_t(track_)].events;
    src.meters = &song().metermap;
    src.ppq = uint16_t(ppq());
    src.key = uint8_t(std::min<int>(song().songinfo.key, 14));
    return src;
}

void StaffView::update_title() {
    const QString title = QStringLiteral("Staff:%1").arg(track_ + 1);
    setWindowTitle(title);
    // Inside an MDI area the visible frame is the parent window, so it needs the title as well.
    if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
        parentWidget()->setWindowTitle(title);
}

// Bars count from 1; a 0 is raised to 1.
void StaffView::set_page_bar(uint32_t bar) {
    page_bar_ = std::max<uint32_t>(bar, 1);
}

// Recomputes the whole page: font, child geometry, first bar, layout and red marking, in that
// order since each step uses the ones before it. Call it after any change to the settings, the
// track, the song position or the window size.
void StaffView::rebuild() {
    const int unit = settings_.on(tool_zoom) ? kZoomUnit : kNormalUnit;
    // A new font is made only when the zoom changes the unit, not on each rebuild.
    if (!font_ || font_->unit() != unit) font_ = std::make_unique<MusicFont>(unit);
    const int caption = std::max(host_.metrics().caption_height, 16);
    status_->setGeometry(0, 0, width(), caption);
    canvas_->setGeometry(rect());
    canvas_->set_overlay_area(canvas_->rect());
    // The page starts with the bar that holds the song position. Paging and note selection
    // therefore move the position first and rebuild afterwards.
    set_page_bar(ticks_to_bbt(song().metermap, uint16_t(ppq()), song().song_position).bar);
    MusicMetrics m = font_->metrics();
    // The layout gets the strip's height as its caption, the same value used for the strip's
    // geometry above.
    m.caption = caption;
    LayoutOptions opt;
    opt.resolution = settings_.resolution;
    opt.channel = settings_.shown_channel;
    opt.beaming = settings_.beaming;
    opt.limit_to_resolution = settings_.limit_to_resolution;
    opt.systems = settings_.systems();
    opt.width = std::max(width(), 200);
    // Replaces the page as a whole, so NoteBox pointers taken from the old one are no longer
    // valid, and the red colour has to be set again on the new glyphs.
    page_ = layout_page(source(), page_bar_, opt, m);
    // The current note is drawn red.
    if (current_ >= 0)
        for (const NoteBox& b : page_.notes)
            if (int(b.event) == current_)
                for (Glyph& g : page_.glyphs)
                    if (g.x >= b.left - 2 * m.head_width && g.x <= b.right + m.head_width &&
                        g.y + m.unit / 2 >= b.top - 1 && g.y + m.unit / 2 <= b.bottom + 1)
                        g.colour = Colour::red;
    canvas_->invalidate();
}

void StaffView::paint(QPainter& painter, const QRect& dirty) {
    painter.fillRect(dirty, Qt::white);
    // font_ is null until the first rebuild, and then only the white ground is drawn.
    if (font_) paint_page(painter, page_, *font_, dirty);
}

void StaffView::resizeEvent(QResizeEvent* e) {
    ViewWindow::resizeEvent(e);
    rebuild();
}

void StaffView::notify(uint16_t command, int32_t lparam) {
    ViewWindow::notify(command, lparam);
    switch (command) {
    case 2000: {
        const uint32_t pos = song().song_position;
        // The page covers start_tick up to but not including end_tick. A position inside it needs
        // no new layout, so a moving position costs a rebuild only at page changes.
        if (pos < page_.start_tick || pos >= page_.end_tick) rebuild();
        break;
    }
    case 2001:
    case 2004:
        rebuild();
        break;
    case 2003:
        update_title();
        break;
    case 2007:
        // A track number out of range is ignored. For a valid one the selection goes too, because
        // its index belongs to the old track's events.
        if (lparam >= 0 && lparam < kTracks) {
            track_ = lparam;
            current_ = -1;
            update_title();
            rebuild();
        }
        break;
    default:
        break;
    }
}

// ---- the palette and its dialogs ----

void StaffView::open_palette(const QPoint& global) {
    // The palette is made on first use; later right clicks only move it to the pointer and show it
    // again.
    if (!palette_) {
        const auto& tools = staff_tools();
        palette_ =
            new kit::ToolPalette(this, QStringLiteral("StaffToolClass"), tools, settings_.tools, 3,
                                 kit::tool_button_side(host_.metrics().display_type), tool_lock);
        palette_->chosen = [this](int i) { tool_chosen(i); };
    }
    palette_->move(global);
    palette_->show();
    palette_->raise();
}

// Only tools with an immediate effect appear here. Modes, note values, snap, dotted and constrain
// are just states that the mouse handlers look up when they need them.
void StaffView::tool_chosen(int index) {
    switch (index) {
    case tool_track:
        // An empty answer from the host leaves the track and the selection as they were.
        if (auto t = host_.select_track(this, track_)) {
            track_ = std::clamp(*t, 0, kTracks - 1);
            current_ = -1;
            update_title();
            rebuild();
        }
        break;
    case tool_channel: {
        // The dialog counts channels 1 to 16 and the settings 0 to 15, hence + 1 on the way in and
        // - 1 on the way out. No rebuild follows, since this channel affects only notes inserted
        // later.
        NumberDialog d(QStringLiteral("CHANNEL"), tr("Channel"), tr("&Channel:"),
                       settings_.channel + 1, 1, 16, this);
        if (d.exec() == QDialog::Accepted) settings_.channel = uint8_t(d.value() - 1);
        break;
    }
    case tool_velocity: {
        NumberDialog d(QStringLiteral("VELOCITY"), tr("Velocity"), tr("&Velocity:"),
                       settings_.velocity, 1, 127, this);
        if (d.exec() == QDialog::Accepted) settings_.velocity = uint8_t(d.value());
        break;
    }
    case tool_resolution:
        open_resolution();
        break;
    case tool_options:
        open_score_options();
        break;
    case tool_zoom:
        // rebuild() reads the zoom state itself and picks the font unit from it.
        rebuild();
        break;
    default:
        break;
    }
}

bool StaffView::open_score_options() {
    // Filled by position, so the order must follow the fields of ScoreOptions.
    ScoreOptions o{settings_.beaming, settings_.limit_to_resolution, settings_.staffs,
                   settings_.shown_channel};
    ScoreOptionsDialog d(o, this);
    // A cancelled dialog returns before any setting is touched.
    if (d.exec() != QDialog::Accepted) return false;
    const ScoreOptions r = d.result_options();
    settings_.beaming = r.beaming;
    settings_.limit_to_resolution = r.limit_to_resolution;
    settings_.staffs = r.staffs;
    settings_.shown_channel = r.shown_channel;
    rebuild();
    return true;
}

bool StaffView::open_resolution() {
    // The dialog needs the song's resolution, since its choices are ticks derived from it.
    ResolutionDialog d(settings_.resolution, ppq(), this);
    if (d.exec() != QDialog::Accepted) return false;
    settings_.resolution = d.resolution();
    rebuild();
    return true;
}

// ---- keys and paging ----

void StaffView::page_down() {
    if (host_.playing()) return;
    // end_tick is the first tick after this page, and rebuild() takes the new first bar from the
    // moved position.
    host_.position_moved(page_.end_tick, this);
    rebuild();
}

void StaffView::page_up() {
    if (host_.playing()) return;
    // Back by the measures this page shows, to beat 1, never before measure 1.
    uint32_t measures = 0;
    for (const SystemGeometry& s : page_.systems) measures += s.line.measures;
    // Counts at least one measure, so paging back moves even if the page holds none.
    measures = std::max<uint32_t>(measures, 1);
    // The comparison guards the unsigned subtraction: from bar 9 with 4 measures shown the target
    // is 5, from bar 3 it is 1.
    const uint32_t bar = page_bar_ > measures ? page_bar_ - measures : 1;
    host_.position_moved(bar_start(song().metermap, uint16_t(ppq()), bar), this);
    rebuild();
}

// Moves the selection to the next note-on in the given direction, -1 or +1, skipping other events.
// If there is none, it beeps and keeps the selection.
void StaffView::select_note(int direction) {
    const std::vector<Event>& ev = song().patinfo[size_t(track_)].events;
    int i = current_;
    if (i < 0) {
        // With nothing selected the search starts at the song position. Going forward, i steps
        // back by one so that the loop's first step lands on the event found there instead of
        // passing over it.
        i = int(find_event_at(song().patinfo[size_t(track_)], song().song_position));
        if (direction > 0) i -= 1;
    }
    for (i += direction; i >= 0 && i < int(ev.size()); i += direction)
        if (is_note_on(ev[size_t(i)])) break;
    if (i < 0 || i >= int(ev.size()) || !is_note_on(ev[size_t(i)])) {
        host_.beep();
        return;
    }
    current_ = i;
    // The position moves to the note so that the rebuild shows the page it is on.
    host_.position_moved(ev[size_t(i)].time, this);
    rebuild();
}

void StaffView::open_note_dialog() {
    const std::vector<Event>& ev = song().patinfo[size_t(track_)].events;
    // current_ may be out of date after the track has changed, so it is checked against the events
    // before use.
    if (current_ < 0 || current_ >= int(ev.size()) || !is_note_on(ev[size_t(current_)])) {
        host_.beep();
        return;
    }
    const size_t index = size_t(current_);
    // A copy, because the track's events are changed further down while the dialog's values are
    // still based on this one.
    const Event e = ev[index];
    // A note for which no duration is found is shown with 0.
    EventFields fields{e.status, e.time, e.data1, e.data2,
                       editing::note_duration(ev, index).value_or(0)};
    const EventDialogContext context{song(), host_.note_names(), host_.presenter()};
    const std::optional<EventFields> edited = host_.event_dialogs().edit(this, context, fields);
    if (!edited) return;
    Event n{edited->status, edited->time, edited->data1, edited->data2, 0};
    Msg result = Msg::none;
    change("Edit", [&](Song& s) {
        // The edited note replaces the old one: delete first, while index still points at it, then
        // insert. The function returns false if the insert fails, and result carries the reason
        // out to the report below.
        editing::delete_event(s, track_, index);
        result = editing::insert_event(s, track_, n, edited->duration);
        return result == Msg::none;
    });
    // Delete and insert shift the event indexes, so the old selection would point at some other
    // event.
    current_ = -1;
    if (result != Msg::none) host_.report(result);
}

// Paging, Home, End and the arrows do nothing while the song plays, yet they count as handled and
// go no further. Delete beeps in that case, as it does without a selection.
void StaffView::keyPressEvent(QKeyEvent* e) {
    const bool playing = host_.playing();
    switch (e->key()) {
    case Qt::Key_PageDown:
        if (!playing) page_down();
        return;
    case Qt::Key_PageUp:
        if (!playing) page_up();
        return;
    case Qt::Key_Home:
        if (!playing) host_.rewind();
        return;
    case Qt::Key_End:
        if (!playing) host_.go_to_end_of_track(track_);
        return;
    case Qt::Key_Left:
        if (!playing) select_note(-1);
        return;
    case Qt::Key_Right:
        if (!playing) select_note(+1);
        return;
    case Qt::Key_Delete:
        if (current_ < 0 || playing) {
            host_.beep();
            return;
        }
        erase(size_t(current_));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        open_note_dialog();
        return;
    case Qt::Key_F1:
        host_.help(kHelpContext);
        return;
    default:
        // The transport gets the first chance at other keys, and the base class sees only those it
        // declines.
        if (!host_.transport_key(*e)) ViewWindow::keyPressEvent(e);
    }
}

// ---- editing ----

bool StaffView::change(const char* label, const std::function<bool(Song&)>& edit) {
    SongChange c;
    c.touches = touch_events;
    c.tracks = {track_};
    c.label = label;
    c.restructures = true;
    return host_.document().apply(c, edit);
}

// Returns the first box containing the point, or null. The pointer refers into page_ and lasts
// only until the next rebuild.
const NoteBox* StaffView::note_box_at(const QPoint& p) const {
    for (const NoteBox& b : page_.notes)
        if (b.contains(p.x(), p.y())) return &b;
    return nullptr;
}

// Builds a note-on from the pointed place and the window's channel, velocity and note value. A
// refused insert is reported and ends here, so the channel warning comes only after a note really
// went in.
void StaffView::insert_at(const PointedNote& n) {
    const uint8_t channel = settings_.channel;
    Event e;
    // A note-on status byte: 0x90 in the upper half, the channel 0 to 15 in the lower.
    e.status = uint8_t(0x90 | channel);
    e.time = n.tick;
    e.data1 = n.pitch;
    e.data2 = settings_.velocity;
    const uint32_t duration =
        inserted_duration(settings_.note_type(), settings_.on(tool_dotted), ppq());
    Msg result = Msg::none;
    change("Insert", [&](Song& s) {
        result = editing::insert_event(s, track_, e, duration);
        return result == Msg::none;
    });
    if (result != Msg::none) {
        host_.report(result);
        return;
    }
    // shown_channel counts from 1 with 0 for all, and channel counts from 0. New notes on channel
    // 0 match a display of 1 and bring no warning; a display of 2 does.
    if (settings_.shown_channel != 0 && settings_.shown_channel != channel + 1)
        host_.presenter().show(this, kChannelWarning, QStringLiteral("Virella"), MessageButtons::ok,
                               MessageIcon::exclamation);
}

// Takes the index by value, since the rebuild at the end replaces the note box it may have come
// from.
void StaffView::erase(size_t index) {
    change("Delete", [&](Song& s) {
        // An index past the end leaves the song unchanged and returns false.
        if (index >= s.patinfo[size_t(track_)].events.size()) return false;
        editing::delete_event(s, track_, index);
        return true;
    });
    current_ = -1;
    rebuild();
}

// Starts an edit according to the mode: mark ignores the press, eraser deletes the note hit, and
// edit either inserts on an empty place or begins a drag. Nothing can be edited while the song
// plays.
void StaffView::press(const QPoint& p, Qt::KeyboardModifiers) {
    if (host_.playing()) return;
    const NoteBox* hit = note_box_at(p);
    switch (settings_.mode()) {
    case Mode::mark:
        return;
    case Mode::eraser:
        if (hit) erase(hit->event);
        return;
    case Mode::edit:
        break;
    }
    if (!hit) {
        const PointedNote n = note_at(page_, p.x(), p.y(), settings_.on(tool_snap));
        // A click outside the staffs has no tick or pitch and inserts nothing.
        if (n.inside) insert_at(n);
        return;
    }
    const std::vector<Event>& ev = song().patinfo[size_t(track_)].events;
    // The drag keeps its own copy of the event and its duration, because the move later deletes
    // the original before inserting the new note.
    Drag d;
    d.index = hit->event;
    d.on = ev[d.index];
    d.duration = editing::note_duration(ev, d.index).value_or(0);
    d.system = hit->system;
    // The target begins as the note's own place, so if the pointer never gives a valid one,
    // finish_drag sees no change.
    d.target.inside = true;
    d.target.system = hit->system;
    d.target.kind = hit->kind;
    d.target.pitch = d.on.data1;
    d.target.tick = d.on.time;
    drag_ = d;
    canvas_->setCursor(Qt::ClosedHandCursor);
}

void StaffView::move(const QPoint& p) {
    // Runs before the drag test, so the status line follows the pointer during drags too.
    update_status(p);
    if (!drag_) {
        const NoteBox* hit = note_box_at(p);
        const Mode mode = settings_.mode();
        canvas_->setCursor(hit && mode != Mode::mark ? Qt::PointingHandCursor
                           : mode == Mode::edit      ? Qt::CrossCursor
                                                     : Qt::ArrowCursor);
        return;
    }
    const PointedNote n = note_at(page_, p.x(), p.y(), settings_.on(tool_snap));
    // Off the staffs the last valid target stays, and a release there still uses it.
    if (!n.inside) return;
    if (settings_.on(tool_constrain)) {
        if (n.system != drag_->system) return; // outside its own system: no ghost
        // Constrained, the pitch follows the pointer but the tick is set back to the note's own
        // time.
        drag_->target = n;
        drag_->target.tick = drag_->on.time;
    } else {
        drag_->target = n;
    }
    // The ghost: a head-sized box at the target's slot and staff position.
    const SystemGeometry& s = page_.systems[size_t(drag_->target.system)];
    const MusicMetrics& m = page_.metrics;
    // At least 1, as it is the divisor for the slot.
    const uint32_t res = std::max<uint32_t>(s.line.resolution, 1);
    // The tick is raised to the line's start first, because the subtraction is unsigned. With 120
    // ticks per slot and a start of 1920, tick 2200 gives 280 / 120 = slot 2.
    const int slot =
        int((std::max(drag_->target.tick, s.line.start_tick) - s.line.start_tick) / res);
    // Centres a head-wide box in its slot.
    const int x = s.first_slot_x + slot * s.slot_width + slot_half_width(m) - m.head_width / 2;
    const score::StaffKind kind = drag_->target.kind;
    const int base = kind == score::StaffKind::treble ? 42 : 30;
    // The staff position is the diatonic number less the staff's base: 44 on the treble staff
    // gives 2.
    const int position =
        score::spell(drag_->target.pitch, uint8_t(std::min<int>(song().songinfo.key, 14) + 1))
            .diatonic -
        base;
    const int staff_y = kind == score::StaffKind::treble ? s.treble_y : s.bass_y;
    const int cy = staff_y + score::position_centre_y(m.unit, kind, position);
    // The box is unit / 6 high and centred on the position: at unit 36 it is 6 pixels, starting 3
    // above the centre.
    canvas_->set_drag_rect(QRect(x, cy - m.unit / 12, m.head_width, m.unit / 6));
}

void StaffView::release(const QPoint& p, Qt::KeyboardModifiers mods) {
    // A press that inserted or erased left no drag, so its release has nothing to do.
    if (!drag_) return;
    // Brings the target up to the release point, which may differ from the last move. Holding Ctrl
    // at this moment, not at the press, makes it a copy.
    move(p);
    finish_drag(p, mods & Qt::ControlModifier);
}

void StaffView::finish_drag(const QPoint&, bool copy) {
    // The drag is copied and cleared before the edit, so updates caused by the edit don't find a
    // drag in progress.
    const Drag d = *drag_;
    drag_.reset();
    canvas_->set_drag_rect(QRect());
    canvas_->unsetCursor();
    if (d.target.pitch == d.on.data1 && d.target.tick == d.on.time) return; // not moved
    // Starts from the original event so that its channel and velocity carry over; only time and
    // pitch change.
    Event e = d.on;
    e.time = d.target.tick;
    e.data1 = d.target.pitch;
    Msg result = Msg::none;
    change(copy ? "Note Copy" : "Note Move", [&](Song& s) {
        // A move deletes before it inserts, while d.index still points at the original. A copy
        // leaves the original in place.
        if (!copy) editing::delete_event(s, track_, d.index);
        result = editing::insert_event(s, track_, e, d.duration);
        return result == Msg::none;
    });
    current_ = -1;
    if (result != Msg::none) host_.report(result);
}

void StaffView::double_click(const QPoint&) {
    if (settings_.mode() == Mode::mark) open_note_dialog();
}

// Shows the note under the pointer and the pointer's own position, with dashes for whatever is
// absent. The mouse position obeys snap, so it is the tick an insert would use.
void StaffView::update_status(const QPoint& p) {
    const Song& s = song();
    const uint16_t res = uint16_t(ppq());
    const PointedNote pointed = note_at(page_, p.x(), p.y(), settings_.on(tool_snap));
    const QString mouse = pointed.inside
                              ? QString::fromStdString(position_text(s.metermap, res, pointed.tick))
                              : QStringLiteral("---:--:--");
    QString text;
    if (const NoteBox* hit = note_box_at(p)) {
        const std::vector<Event>& ev = s.patinfo[size_t(track_)].events;
        // The index comes from page_, so this relies on the page having been rebuilt since the
        // events last changed.
        const Event& e = ev[hit->event];
        const uint32_t dur = editing::note_duration(ev, hit->event).value_or(0);
        // The fixed widths keep the columns still as values change. The c_str() pointers come from
        // temporaries, which live until this statement ends, so the formatting must stay in one
        // expression.
        text = QString::asprintf(
            "Note: %-5s Vel: %-4d Ch: %-3d Pos: %s Dur: %s Mouse: %s",
            host_.note_names().name(e.data1).c_str(), e.data2, (e.status & 0x0F) + 1,
            position_text(s.metermap, res, e.time).c_str(),
            length_text(s.metermap, res, e.time, dur).c_str(), mouse.toLatin1().constData());
    } else {
        text = QStringLiteral("Note: %1 Vel: %2 Ch: %3 Pos: %4 Dur: %5 Mouse: %6")
                   .arg(QStringLiteral("-----"), QStringLiteral("-----"), QStringLiteral("-----"),
                        QStringLiteral("---:--:--"), QStringLiteral("---:--:--"), mouse);
    }
    status_->set_text(text);
}

// ---- printing ----

bool StaffView::print() {
    static PrintOptions options; // kept while the program runs
    // The font choice comes from this window's settings, while the other options carry over from
    // the last accepted print dialog of any staff window.
    options.true_type = settings_.true_type;
    PrintDialog dialog(options, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    options = dialog.result_options();
    // Written back so that the choice is saved with the window's settings.
    settings_.true_type = options.true_type;
    std::unique_ptr<QPrinter> printer = make_printer(track_);
    if (!printer) return false;
    // The box belongs to the frame: this window is disabled while the pages are made.
    auto* progress = new PrintProgress(track_, printer_device_name(*printer),
                                       printer_port_name(*printer), window());
    progress->show();
    // print_pages handles events between pages, so an enabled window could take edits or start
    // another print in the middle of the job.
    setEnabled(false);
    PrintRequest request;
    // Points at the live song and doesn't copy it, so the song has to stay in place until
    // print_pages returns.
    request.song = &song();
    request.track = track_;
    request.layout.resolution = settings_.resolution;
    request.layout.channel = settings_.shown_channel;
    request.layout.beaming = settings_.beaming;
    request.layout.limit_to_resolution = settings_.limit_to_resolution;
    request.options = options;
    // Used for the current page and for a page count; "All Pages" starts at bar 1 regardless.
    request.first_bar = page_bar_;
    request.page_done = print_page_done;
    const PrintResult result = print_pages(request, *printer, progress);
    setEnabled(true);
    if (!result.cancelled)
        delete progress;
    else
        progress->deleteLater();
    last_print_ = result;
    rebuild();
    // True once a page was drawn, even if the job was then cancelled; last_print_ holds the
    // details.
    return result.pages > 0;
}

} // namespace virella::staff

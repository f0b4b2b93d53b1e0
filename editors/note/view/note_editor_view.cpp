/*
 * Runs the note editor's window: it turns keys, scroll bars, MIDI input and notifications into
 * moves of the song position, the page and the visible octaves. The song position leads:
 * recompute_page() derives the first measure from it, rebuild() makes a new PageView from track,
 * measure and layout, and the canvas is then invalidated. Moves made here go to the host first and
 * are then followed from the song, as with a change from outside. The tool states steer step
 * entry; they are read from the settings file at construction and written back at destruction. All
 * note editors share one palette, which belongs to one editor at a time.
 */
#include "note_editor_view.h"

#include "model/metermap.h"
#include "timefmt/timefmt.h"

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cstring>

namespace virella::note {

namespace {

// The shared palette of every note editor and the editor that owns it.
QPointer<kit::ToolPalette> g_palette;
// Both pointers turn null by themselves when their object is deleted, so no code here has to reset
// them.
QPointer<NoteEditorView> g_palette_owner;

constexpr int kHelpContext = 504;
// The play_status a track must have for editable() to allow edits.
constexpr int kPlay = 1;

} // namespace

// The track is clamped because it indexes the song's track arrays unchecked from here on.
NoteEditorView::NoteEditorView(kit::EditorHost& host, ToolDialogs& dialogs, int track,
                               std::string settings_file, QWidget* parent)
    : ViewWindow(QStringLiteral("NoteEdit"), kKind, parent), host_(host), dialogs_(&dialogs),
      settings_file_(std::move(settings_file)), canvas_(new NoteCanvas(*this)),
      vbar_(new QScrollBar(Qt::Vertical, this)), hbar_(new QScrollBar(Qt::Horizontal, this)),
      track_(std::clamp(track, 0, kTracks - 1)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    const ToolSettings s = read_tool_settings(settings_file_.c_str());
    states_ = s.states;
    channel_ = s.channel;
    vbar_->setObjectName(QStringLiteral("vertical"));
    hbar_->setObjectName(QStringLiteral("horizontal"));
    vbar_->setFocusPolicy(Qt::NoFocus);
    hbar_->setFocusPolicy(Qt::NoFocus);
    // The vertical bar runs against the octaves: its value 0 shows the highest ones, so a step
    // down the bar lowers the octave.
    connect(vbar_, &QScrollBar::actionTriggered, this, [this](int action) {
        if (updating_bars_) return;
        const int before = lowest_octave_;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            shift_octaves(-1);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            shift_octaves(1);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            shift_octaves(-layout_.visible_octaves);
            break;
        case QAbstractSlider::SliderPageStepSub:
            shift_octaves(layout_.visible_octaves);
            break;
        case QAbstractSlider::SliderMove: {
            const int top = kOctaves - layout_.visible_octaves;
            // shift_octaves() takes a difference. With top 6, the slider at 2 and lowest octave 3,
            // it is 6 - 2 - 3 = 1, which leads to octave 4.
            shift_octaves(top - vbar_->sliderPosition() - lowest_octave_);
            break;
        }
        default:
            break;
        }
        // Qt sends this signal with the slider position already moved but the value not yet set. A
        // shift that changed the octave has updated the bars through repaint_all(); without a
        // change the slider must be put back here.
        if (before == lowest_octave_) update_scroll_bars();
    });
    connect(hbar_, &QScrollBar::actionTriggered, this, [this](int action) {
        if (updating_bars_ || host_.playing()) {
            update_scroll_bars();
            return;
        }
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            measure_step(1);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            measure_step(-1);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            page_position(1);
            break;
        case QAbstractSlider::SliderPageStepSub:
            page_position(-1);
            break;
        case QAbstractSlider::SliderMove: {
            // The bar's values are measure numbers, counted from 1, so the slider position can be
            // looked up as a measure directly.
            const uint32_t m = uint32_t(std::max(hbar_->sliderPosition(), 1));
            step_to(bar_start(song().metermap, ppq(), m));
            break;
        }
        default:
            break;
        }
    });
    setMinimumHeight(7 * host_.metrics().line_unit);
    // The page comes first, because relayout() already builds the record from first_measure_.
    recompute_page();
    relayout();
    renew_title();
}

// Closes the palette only when this editor owns it, so another editor's stays open. The owner
// pointer still holds this view here, as Qt clears it in the base class destructors, which run
// later.
NoteEditorView::~NoteEditorView() {
    if (g_palette && g_palette_owner == this) g_palette->close();
    write_tool_settings(settings_file_.c_str(), ToolSettings{states_, channel_});
}

// An editor that does not own the palette gets null even while the palette is on screen, and so
// does the owner once it is hidden.
kit::ToolPalette* NoteEditorView::tool_palette() const {
    return g_palette_owner == this && g_palette && g_palette->isVisible() ? g_palette.data()
                                                                          : nullptr;
}

bool NoteEditorView::editable() const {
    return song().trkinfo[size_t(track_)].play_status == kPlay && !host_.playing();
}

// ---- Layout and page

void NoteEditorView::relayout() {
    const kit::EditorMetrics m = host_.metrics();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The canvas gets what the scroll bars leave, but at least 1 pixel each way, so the layout is
    // never made for an empty or negative size.
    const int w = std::max(width() - bar, 1), h = std::max(height() - bar, 1);
    canvas_->setGeometry(0, 0, w, h);
    vbar_->setGeometry(w, 0, bar, h);
    hbar_->setGeometry(0, h, w, bar);
    layout_ =
        make_layout(Metrics{m.column_unit, m.line_unit, m.caption_height}, w, h, lowest_octave_);
    // Taken back from the layout so that the view, the scroll bar and the drawn rows agree on one
    // octave.
    lowest_octave_ = layout_.lowest_octave;
    canvas_->set_overlay_area(
        QRect(layout_.grid.left, layout_.grid.top, layout_.grid.width(), layout_.grid.height()));
    rebuild();
    repaint_all();
}

// The page starts with the measure that holds the song position, kept within 1 to 999.
void NoteEditorView::recompute_page() {
    const Bbt at = ticks_to_bbt(song().metermap, ppq(), song().song_position);
    first_measure_ = std::clamp<uint32_t>(at.bar, 1, 999);
}

// Replaces the whole record, the highlighted entry included. An index into view_.entries taken
// before this call may name another note afterwards.
void NoteEditorView::rebuild() {
    view_ = build_page_view(song(), track_, first_measure_, host_.zoom_measures(), layout_);
}

// The record is rebuilt first, since the position line is placed with the new page and axis.
void NoteEditorView::repaint_all() {
    rebuild();
    update_scroll_bars();
    update_position_line();
    canvas_->invalidate();
}

void NoteEditorView::renew_title() {
    const TrkInfo& info = song().trkinfo[size_t(track_)];
    // A name that fills its field has no terminating zero, so the length is bounded by the field's
    // size.
    const std::string name(info.name, strnlen(info.name, sizeof info.name));
    QString title = QStringLiteral("Note Editor : Trk %1").arg(track_ + 1, -2);
    if (!name.empty()) title += QStringLiteral(" : ") + QString::fromStdString(name);
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (sub && sub->isMinimized()) title = QStringLiteral("Note Editor:%1").arg(track_ + 1);
    setWindowTitle(title);
}

void NoteEditorView::update_scroll_bars() {
    if (host_.playing()) return;
    // Tells the bars' handlers that the changes below come from the view and not from the user.
    updating_bars_ = true;
    const int top = kOctaves - layout_.visible_octaves;
    vbar_->setRange(0, top);
    vbar_->setPageStep(layout_.visible_octaves);
    vbar_->setValue(top - lowest_octave_);
    const Track& t = track_events();
    // The last event is the end marker, so the one before it tells how far the music goes; a track
    // with the marker alone counts as ending at tick 0.
    const uint32_t last = t.events.size() >= 2 ? t.events[t.events.size() - 2].time : 0;
    const int last_measure = int(ticks_to_bbt(song().metermap, ppq(), last).bar);
    // Leaves one measure free after the last event and always includes the displayed one. With
    // music up to measure 12 and the page at 20 the range is 1 to 20; ending it at 13 would make
    // Qt clamp the value to 13.
    hbar_->setRange(1, std::max(last_measure + 1, int(first_measure_)));
    hbar_->setPageStep(host_.zoom_measures());
    hbar_->setValue(int(first_measure_));
    updating_bars_ = false;
}

void NoteEditorView::update_position_line() {
    const uint32_t pos = song().song_position;
    canvas_->set_position_line(view_.page.holds(pos) ? view_.axis.x_of(pos) : -1);
}

// ---- Notifications

void NoteEditorView::notify(uint16_t command, int32_t lparam) {
    ViewWindow::notify(command, lparam);
    // The low word is read as signed, so 0xFFFF becomes -1, which the cases below take to mean
    // every track.
    const int track = int(int16_t(lparam & 0xFFFF));
    switch (command) {
    case 2000:
        follow_position();
        break;
    case 2001:
        if (track != -1 && track != track_) break;
        renew_title();
        // Only a non-zero high word moves the page back to the song position's measure; otherwise
        // the same measures are drawn anew.
        if ((uint32_t(lparam) >> 16) != 0) recompute_page();
        repaint_all();
        break;
    case 2003:
        if (track == -1 || track == track_) renew_title();
        break;
    case 2007:
        track_ = std::clamp(int(lparam & 0xFF), 0, kTracks - 1);
        renew_title();
        repaint_all();
        break;
    default:
        break;
    }
}

// Called for every move of the position, so it does little while the position stays in the page:
// the line moves, and the canvas is redrawn only if another entry becomes highlighted. The
// highlight rests during playback. Leaving the page recomputes it.
void NoteEditorView::follow_position() {
    const uint32_t pos = song().song_position;
    if (!view_.page.holds(pos)) {
        recompute_page();
        repaint_all();
        return;
    }
    if (!host_.playing()) {
        const int before = view_.highlighted;
        view_.highlighted = entry_of(view_.entries, track_events().current);
        if (before != view_.highlighted) canvas_->invalidate();
    }
    update_position_line();
}

// ---- Step entry

void NoteEditorView::midi_command(uint16_t command, uint32_t lparam) {
    ViewWindow::midi_command(command, lparam);
    if (!states_[STEP] || host_.playing()) return;
    // The pitch sits in bits 8 to 14 and the velocity in bits 0 to 6. As usual in MIDI, a note-on
    // with velocity 0 counts as a release, so it goes to the second branch below.
    const int pitch = int((lparam >> 8) & 0x7F), velocity = int(lparam & 0x7F);
    if (command == 1200 && velocity > 0) {
        ++held_;
        uint32_t tick = song().song_position;
        // At 480 ticks per quarter the grid is 60: tick 95 goes to 120, while tick 90, exactly
        // half way, goes to 60.
        if (states_[QUANTIZE]) tick = quantize_start(tick, ppq());
        insert_note(tick, pitch, velocity);
    } else if (command == 1203 || command == 1200) {
        // The step waits until the last held key is released, so a chord advances once and not
        // once per key. A release without a counted press is ignored. A plain quarter at 480 ticks
        // per quarter steps by 480, a dotted one by 720.
        if (held_ > 0 && --held_ == 0) step_to(song().song_position + step_ticks(states_, ppq()));
    }
}

void NoteEditorView::step_to(uint32_t position) {
    // The host is told first, because follow_position() reads the position back from the song.
    host_.position_moved(position, this);
    follow_position();
}

// ---- Keys

void NoteEditorView::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // During playback the keys that would move the position or change notes do nothing, yet are
    // still consumed; octave, zoom and help keys keep working.
    const bool running = host_.playing();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!running) edit_highlighted();
        return;
    case Qt::Key_Space:
        // In step mode the space bar enters a rest by advancing without a note; otherwise it falls
        // through to the transport keys.
        if (states_[STEP]) {
            if (!running) step_to(song().song_position + step_ticks(states_, ppq()));
            return;
        }
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int dir = event->key() == Qt::Key_PageUp ? -1 : 1;
        if (ctrl) {
            if (!running) page_position(dir);
        } else {
            shift_octaves(-dir * layout_.visible_octaves);
        }
        return;
    }
    case Qt::Key_End:
        if (!running) host_.go_to_end_of_track(track_);
        return;
    case Qt::Key_Home:
        if (!running) host_.rewind();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!running) select_neighbour(event->key() == Qt::Key_Left ? -1 : 1);
        return;
    case Qt::Key_Up:
        shift_octaves(1);
        return;
    case Qt::Key_Down:
        shift_octaves(-1);
        return;
    case Qt::Key_Delete:
        if (!running) delete_highlighted();
        return;
    case Qt::Key_Plus:
        // Ctrl with the main keyboard's plus is left to the transport keys or the base class; the
        // keypad's zooms with or without Ctrl. Minus follows the same rule.
        if (keypad || !ctrl) {
            frame_command(309);
            return;
        }
        break;
    case Qt::Key_Minus:
        if (keypad || !ctrl) {
            frame_command(310);
            return;
        }
        break;
    case Qt::Key_F1:
        host_.help(kHelpContext);
        return;
    default:
        break;
    }
    if (!host_.transport_key(*event)) ViewWindow::keyPressEvent(event);
}

void NoteEditorView::shift_octaves(int delta) {
    const int top = kOctaves - layout_.visible_octaves;
    const int next = std::clamp(lowest_octave_ + delta, 0, top);
    // At either end of the range nothing is rebuilt, and the scroll bar handler relies on the
    // unchanged octave to notice this.
    if (next == lowest_octave_) return;
    lowest_octave_ = next;
    layout_ = make_layout(layout_.metrics, layout_.width, layout_.height, lowest_octave_);
    repaint_all();
}

// Scrolls by single octaves until the pitch is visible. With lowest octave 4 and 3 visible the
// rows hold 48 to 83, so pitch 84 needs one shift. The octave limits in both loops matter: at a
// limit shift_octaves() does nothing and the loop would not end.
void NoteEditorView::show_pitch(int pitch) {
    while (pitch < 12 * lowest_octave_ && lowest_octave_ > 0) shift_octaves(-1);
    while (pitch >= 12 * (lowest_octave_ + layout_.visible_octaves) &&
           lowest_octave_ < kOctaves - layout_.visible_octaves)
        shift_octaves(1);
}

void NoteEditorView::page_position(int direction) {
    const Bbt at = ticks_to_bbt(song().metermap, ppq(), song().song_position);
    // Signed 64-bit arithmetic lets the step go below zero before it is limited: from measure 3
    // back by 4 gives -1, then 1.
    const int64_t bar = std::max<int64_t>(int64_t(at.bar) + direction * host_.zoom_measures(), 1);
    step_to(bar_start(song().metermap, ppq(), uint32_t(bar)));
}

void NoteEditorView::measure_step(int direction) {
    const Bbt at = ticks_to_bbt(song().metermap, ppq(), song().song_position);
    const int64_t bar = std::max<int64_t>(int64_t(at.bar) + direction, 1);
    // Position and page move together, so the position keeps its place on screen: page 5 with the
    // position in measure 7 becomes 6 and 8. The page is worked out before the host is told, so
    // that a page turn in answer to the move cannot enter the sum.
    const uint32_t first =
        uint32_t(std::clamp<int64_t>(int64_t(first_measure_) + direction, 1, 999));
    host_.position_moved(bar_start(song().metermap, ppq(), uint32_t(bar)), this);
    set_first_measure(first);
}

void NoteEditorView::set_first_measure(uint32_t measure) {
    first_measure_ = std::clamp<uint32_t>(measure, 1, 999);
    repaint_all();
}

void NoteEditorView::select_neighbour(int direction) {
    const Track& t = track_events();
    const std::vector<Event>& ev = t.events;
    const uint32_t cur = std::min<uint32_t>(t.current, uint32_t(ev.size() - 1));
    std::optional<uint32_t> chosen;
    if (direction > 0) {
        // When the position still lies before the current note, that note is itself the next one
        // to the right.
        if (song().song_position < ev[cur].time && is_note_on(ev[cur])) {
            chosen = cur;
        } else {
            for (uint32_t i = cur + 1; i < ev.size(); ++i)
                if (is_note_on(ev[i])) {
                    chosen = i;
                    break;
                }
        }
    } else {
        for (uint32_t i = cur; i-- > 0;)
            if (is_note_on(ev[i])) {
                chosen = i;
                break;
            }
    }
    // With no note-on in that direction the selection stays as it is.
    if (!chosen) return;
    const int pitch = ev[*chosen].data1;
    select_event(*chosen, true);
    show_pitch(pitch);
}

// ---- Palette

void NoteEditorView::open_palette(const QPoint& global) {
    // Both flags are read before close(), which hides the palette. Asking again from the owning
    // editor thus only closes it, while asking from another editor closes it and opens a new one
    // there.
    const bool open = g_palette && g_palette->isVisible();
    const bool mine = open && g_palette_owner == this;
    if (open) g_palette->close();
    if (mine) return;
    const int side = kit::tool_button_side(host_.metrics().display_type);
    auto* p = new kit::ToolPalette(this, QString::fromLatin1(kPaletteClass), note_tools(), states_,
                                   kPaletteColumns, side, LOCK);
    p->setWindowTitle(QStringLiteral("Tools"));
    // The editor stays the active window: MIDI input and keys keep reaching it.
    p->setAttribute(Qt::WA_ShowWithoutActivating);
    // The callback holds a bare pointer to this view; the destructor closes the palette while the
    // view's members still exist.
    p->chosen = [this](int index) { tool_chosen(index); };
    p->move(global + QPoint(1, 1));
    g_palette = p;
    g_palette_owner = this;
    p->show();
}

void NoteEditorView::tool_chosen(int index) {
    switch (index) {
    case TRACK:
        choose_track();
        break;
    case CHANNEL:
        if (auto c = dialogs_->channel(this, channel_)) channel_ = std::clamp(*c, 0, 15);
        break;
    case VEL:
        // The range starts at 1 because a MIDI note-on with velocity 0 means a note-off. A dialog
        // that returns no value leaves the setting alone.
        if (auto v = dialogs_->velocity(this, velocity_)) velocity_ = std::clamp(*v, 1, 127);
        break;
    case STEP:
        // midi_command() does not count releases while STEP is off, so an old count could never
        // fall back to 0 and would hold up the step.
        held_ = 0;
        break;
    default:
        break;
    }
}

void NoteEditorView::choose_track() {
    // An answer outside the track range is ignored, not clamped, and the editor keeps its track.
    if (auto t = host_.select_track(this, track_); t && *t >= 0 && *t < kTracks) {
        track_ = *t;
        renew_title();
        repaint_all();
    }
}

// ---- Qt events

void NoteEditorView::resizeEvent(QResizeEvent* event) {
    ViewWindow::resizeEvent(event);
    // A new size also brings the page back to the song position's measure.
    recompute_page();
    relayout();
}

void NoteEditorView::focusInEvent(QFocusEvent* event) {
    ViewWindow::focusInEvent(event);
}

void NoteEditorView::showEvent(QShowEvent* event) {
    ViewWindow::showEvent(event);
    // The title of a minimised window is its short form: the child window's state is watched.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && !watching_) {
        // The view can be shown many times; the flag keeps it to one connection. The parent is
        // looked up here because make_note_editor_view() creates the view without one.
        watching_ = true;
        connect(sub, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates, Qt::WindowStates) { renew_title(); });
    }
    renew_title();
}

void NoteEditorView::paintEvent(QPaintEvent*) {
    // The canvas and the scroll bars cover the view; the corner between the bars stays plain.
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace virella::note

/*
 * Runs a graph editor window: it turns the song into a page of points, keeps scroll bar, title and
 * position line in step with it, and carries out the palette's tools, the value dialogs and the
 * keys. A refresh flows one way, from recompute_page through relayout and rebuild to redraw, and
 * callers enter at the first stage whose input has changed. Song changes go through edit(), which
 * turns them down during playback. One palette and one value dialog serve all graph windows, so
 * the owner pointers tell which view they belong to.
 */
#include "graph_view.h"

#include "dialogs/message_presenter.h"
#include "editing/operations.h"
#include "editing/track_ops.h"
#include "graph/tempo_tools.h"
#include "graph/tools.h"
#include "value_dialog.h"

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace virella::graph {

namespace {

// The one palette and the one value dialog of every graph editor.
QPointer<kit::ToolPalette> g_palette;
// A plain pointer, unlike the QPointer beside it, which clears itself when the widget dies. It has
// to be reset when the palette or the view goes.
GraphView* g_palette_owner = nullptr;
QPointer<ValueDialog> g_dialog;
GraphView* g_dialog_owner = nullptr;

// The values last used are kept per kind for the life of the program, so a new window of the same
// kind starts its dialogs from them.
ToolValues& last_values(Kind kind) {
    static ToolValues values[5];
    return values[size_t(kind) - 1];
}

const char* view_name(Kind kind) {
    switch (kind) {
    case Kind::velocity:
        return "Velocity";
    case Kind::after_touch:
        return "After Touch";
    case Kind::pitch_bend:
        return "Pitch Bend";
    case Kind::controller:
        return "Controllers";
    case Kind::tempo:
        break;
    }
    return "Tempo Map";
}

std::optional<int> qt_channel_dialog(QWidget* owner, int channel) {
    bool ok = false;
    // Channels are counted from 0 inside and from 1 on screen: channel 9 is offered as 10, and an
    // entry of 16 comes back as 15. Cancel gives no value.
    const int c = QInputDialog::getInt(owner, QStringLiteral("Channel"),
                                       QStringLiteral("&Channel:"), channel + 1, 1, 16, 1, &ok);
    if (!ok) return std::nullopt;
    return c - 1;
}

} // namespace

GraphView::GraphView(kit::EditorHost& host, Kind kind, int track, QWidget* parent)
    : ViewWindow(QString::fromLatin1(kind_info(kind).class_name), 0, parent), host_(host) {
    // Held in a member so that the way of asking for a channel can be replaced; run_tool calls it
    // through there.
    ask_channel = qt_channel_dialog;
    target_.kind = kind;
    setFocusPolicy(Qt::StrongFocus);
    canvas_ = new GraphCanvas(*this, this);
    canvas_->setObjectName(QStringLiteral("graph"));
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    scroll_->setObjectName(QStringLiteral("hscroll"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(canvas_, 1);
    box->addWidget(scroll_);
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int bar) {
        // update_scroll_range also sets the bar's value. Without the flag, each such refresh would
        // be taken for the user's scrolling and would move the song position to the start of a
        // measure.
        if (updating_scroll_ || host_.playing()) return;
        const uint32_t ticks =
            bar_start(song().metermap, song().songinfo.resolution, uint32_t(bar));
        host_.position_moved(ticks, this);
        follow_position();
    });
    tool_states(kind);
    // Comes last because it runs the first full refresh, which needs the canvas and the scroll bar
    // to exist.
    set_track(track);
}

GraphView::~GraphView() {
    // The palette and the dialog may belong to another graph window, which must keep them when
    // this one closes.
    if (g_palette_owner == this) {
        if (g_palette) g_palette->close();
        g_palette_owner = nullptr;
    }
    if (g_dialog_owner == this) close_value_dialog();
}

void GraphView::set_track(int track) {
    const Song& s = song();
    target_.track = std::clamp(track, 0, kTracks - 1);
    // The tempo map belongs to no single track, so track 0 stands in whatever was asked for.
    if (target_.kind == Kind::tempo) target_.track = 0;
    const uint8_t own = s.trkinfo[size_t(target_.track)].channel;
    // A track's own channel is stored from 1, with 0 for none: 10 becomes channel 9 here. With
    // none, the target keeps the channel it had.
    if (own) target_.channel = uint8_t(own - 1);
    recompute_page();
    renew_title();
}

bool GraphView::edit_mode() const {
    // The shared states are read afresh each time, so a click on the palette of one window changes
    // the mode of other windows of that kind as well.
    return tool_states(target_.kind)[size_t(tool_button(target_.kind, Tool::edit))] != 0;
}

kit::ToolPalette* GraphView::palette() const {
    // Null also while another view owns the palette, so callers cannot touch a palette that is not
    // theirs.
    return g_palette_owner == this ? g_palette.data() : nullptr;
}

ValueDialog* GraphView::value_dialog() const {
    return g_dialog_owner == this ? g_dialog.data() : nullptr;
}

QPoint GraphView::point_of(uint32_t tick, int value) const {
    return geo_.graph.topLeft() + QPoint(geo_.x_of(tick), geo_.y_of(value));
}

bool GraphView::in_graph(const QPoint& at) const {
    return geo_.graph.contains(at);
}

QPoint GraphView::to_graph(const QPoint& at) const {
    return at - geo_.graph.topLeft();
}

// --- page, layout, notifications ---

void GraphView::recompute_page() {
    // The page is the one that holds the song position at the current zoom. The layout depends on
    // it, so it must be renewed before relayout runs.
    page_ = kit::page_at(song(), song().song_position, host_.zoom_measures());
    relayout();
}

void GraphView::relayout() {
    const int scroll = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The song's tempo limit goes in as the top of the tempo scale, so a tempo change can move the
    // scale as well as the points.
    geo_ = lay_out(canvas_->size(), host_.metrics(), scroll, target_.kind, page_,
                   tempo_limits(song()).high);
    canvas_->set_overlay_area(geo_.graph);
    rebuild();
}

void GraphView::rebuild() {
    // Starts from the page and layout as they are; a change of position, zoom or size has to enter
    // further up.
    points_ = target_.kind == Kind::tempo ? build_tempo_points(song(), page_)
                                          : build_points(song(), target_, page_);
    update_scroll_range();
    const uint32_t pos = song().song_position;
    canvas_->set_position_line(page_.holds(pos) ? geo_.x_of(pos) : -1);
    redraw();
}

void GraphView::redraw() {
    canvas_->invalidate();
}

void GraphView::update_scroll_range() {
    // The range stays as it is during playback, and the bar's handler ignores input then too.
    if (host_.playing()) return;
    const Song& s = song();
    uint32_t last = 0;
    if (target_.kind == Kind::tempo) {
        for (const Track& t : s.patinfo) {
            if (t.empty()) continue;
            // The last event in the list is not counted, just as current_event and
            // select_neighbour leave it out; the one before it gives the time.
            const uint32_t time = t.events[t.events.size() - 2].time; // read off the packed event
            last = std::max(last, time);
        }
    } else if (!s.patinfo[size_t(target_.track)].empty()) {
        const Track& t = s.patinfo[size_t(target_.track)];
        last = t.events[t.events.size() - 2].time;
    }
    // One bar beyond the last event can be reached: an event in bar 12 gives a range of 1 to 13.
    // If the page already starts later, at bar 20 say, the range stretches to 20 so that the bar
    // can show it.
    const uint32_t bars = ticks_to_bbt(s.metermap, s.songinfo.resolution, last).bar + 1;
    updating_scroll_ = true;
    scroll_->setRange(1, int(std::max(bars, page_.first_measure)));
    scroll_->setPageStep(page_.measures);
    scroll_->setValue(int(page_.first_measure));
    updating_scroll_ = false;
}

void GraphView::follow_position() {
    const uint32_t pos = song().song_position;
    // While the position stays on the page and the zoom is the same, moving the line is enough.
    // Otherwise the page is worked out again with all that follows from it.
    if (page_.holds(pos) && page_.measures == host_.zoom_measures()) {
        canvas_->set_position_line(geo_.x_of(pos));
        return;
    }
    recompute_page();
}

void GraphView::notify(uint16_t command, int32_t lparam) {
    ViewWindow::notify(command, lparam);
    const bool tempo = target_.kind == Kind::tempo;
    switch (command) {
    case view_changed: {
        // The low word is the track as a signed number and the high word asks for a full refresh.
        // With 0x0001FFFF the track is -1, meaning all tracks, and the page is recomputed; with 3
        // just the points of track 3 are rebuilt.
        const int track = int16_t(lparam & 0xFFFF);
        const bool full = (uint32_t(lparam) >> 16) != 0;
        if (!tempo && track != -1 && track != target_.track) return;
        // The event may come from a change in the marked regions, which decides what is grey on an
        // open palette.
        refresh_palette_grey();
        if (full)
            recompute_page();
        else
            rebuild();
        renew_title();
        return;
    }
    case view_position:
        // The tempo map does not follow the position, titles or track of the other windows; it
        // answers view_changed alone.
        if (!tempo) follow_position();
        return;
    case view_titles:
        if (!tempo) renew_title();
        return;
    case view_follow:
        if (!tempo) set_track(lparam & 0xFF);
        return;
    default:
        return;
    }
}

void GraphView::renew_title() {
    if (target_.kind == Kind::tempo) return; // the frame names the permanent view
    const Song& s = song();
    const int t = target_.track;
    const auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    const QString name = QString::fromLatin1(view_name(target_.kind));
    if (sub && sub->isMinimized()) {
        // A minimized window has little room, so its title is cut to the name and the track
        // number, such as Velocity:3.
        setWindowTitle(QStringLiteral("%1:%2").arg(name).arg(t + 1));
        return;
    }
    const QString track_name = QString::fromLatin1(s.trkinfo[size_t(t)].name).trimmed();
    // The track index 2 with channel index 9 reads Trk 3 and Ch 10. Velocity leaves the channel
    // out.
    QString part = QString::asprintf("Trk %-2d", t + 1);
    if (target_.kind != Kind::velocity) part += QString::asprintf(" Ch %-2d", target_.channel + 1);
    if (!track_name.isEmpty()) part += QStringLiteral(" : ") + track_name;
    setWindowTitle(name + QStringLiteral(" : ") + part);
}

void GraphView::changeEvent(QEvent* event) {
    ViewWindow::changeEvent(event);
    if (event->type() == QEvent::ParentChange) {
        auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
        // The view can be given a new parent more than once. Remembering the frame avoids a second
        // connection to it, which would renew the title twice for each change.
        if (sub && sub != watched_) {
            watched_ = sub;
            connect(sub, &QMdiSubWindow::windowStateChanged, this,
                    [this](Qt::WindowStates, Qt::WindowStates) { renew_title(); });
        }
        renew_title();
    }
}

// The frame names a new child after the kind; the view's own title follows once it shows.
void GraphView::showEvent(QShowEvent* event) {
    ViewWindow::showEvent(event);
    renew_title();
}

// --- edits and tools ---

bool GraphView::edit(const char* label, const std::function<bool(Song&)>& change) {
    // The result tells callers whether the change was made, and false also covers playback, when
    // the change is not even tried.
    if (host_.playing()) return false;
    SongChange c;
    const bool tempo = target_.kind == Kind::tempo;
    // A tempo edit is announced as touching the conductor and names no track; the others name the
    // one track they change.
    c.touches = tempo ? touch_conductor : touch_events;
    if (!tempo) c.tracks = {target_.track};
    c.label = label;
    c.restructures = true;
    return host_.document().apply(c, change);
}

std::pair<uint32_t, uint32_t> GraphView::tempo_region() const {
    const editing::RegionList& r = host_.edit_state().regions;
    // Several regions are treated as one span, gaps included: 480 to 960 and 1920 to 2400 give 480
    // to 2400.
    return {r.earliest_start(), r.latest_end()};
}

void GraphView::refresh_palette_grey() {
    kit::ToolPalette* p = palette();
    if (!p) return;
    const bool region = host_.edit_state().regions.count > 0;
    // A tool that needs a region turns grey when none is marked, and usable again once there is
    // one.
    const PaletteSpec& spec = palette_spec(target_.kind);
    for (size_t i = 0; i < spec.tools.size(); ++i)
        p->set_grey(int(i), needs_region(target_.kind, spec.tools[i]) && !region);
}

void GraphView::choose_tool(int index) {
    const PaletteSpec& spec = palette_spec(target_.kind);
    if (index < 0 || index >= int(spec.tools.size())) return;
    // With the palette open, its own click does the work so that its buttons show the choice.
    // Without it, the steps below check the region, set the states and run the tool.
    if (kit::ToolPalette* p = palette()) {
        p->click(index);
        return;
    }
    const Tool tool = spec.tools[size_t(index)];
    if (needs_region(target_.kind, tool) && host_.edit_state().regions.count == 0) return;
    std::vector<int>& states = tool_states(target_.kind);
    if (spec.buttons[size_t(index)].kind == kit::ToolKind::radio) {
        // MARK and EDIT exclude each other, so the radio states are cleared before the chosen one
        // is set.
        for (size_t i = 0; i < spec.buttons.size(); ++i)
            if (spec.buttons[i].kind == kit::ToolKind::radio) states[i] = 0;
        states[size_t(index)] = 1;
    }
    run_tool(tool);
}

void GraphView::open_palette(const QPoint& at) {
    // Must be read before the palette is closed, since closing it can clear what is tested here. A
    // right click while this view's own palette is open therefore just puts it away.
    const bool mine = g_palette_owner == this && g_palette;
    if (g_palette) g_palette->close();
    close_value_dialog();
    if (mine) return;
    const PaletteSpec& spec = palette_spec(target_.kind);
    auto* p = new kit::ToolPalette(this, QString::fromLatin1(spec.class_name), spec.buttons,
                                   tool_states(target_.kind), 2,
                                   kit::tool_button_side(host_.metrics().display_type));
    g_palette = p;
    g_palette_owner = this;
    // spec refers to a row of the constant table, so the reference stays valid after this method
    // has returned.
    p->chosen = [this, &spec](int index) { run_tool(spec.tools[size_t(index)]); };
    connect(p, &QObject::destroyed, this, [this] {
        if (g_palette_owner == this) g_palette_owner = nullptr;
    });
    refresh_palette_grey();
    p->move(canvas_->mapToGlobal(at + QPoint(1, 1)));
    p->show();
}

void GraphView::run_tool(Tool tool) {
    // Clicks on the palette arrive here directly, without passing the same test in choose_tool.
    if (needs_region(target_.kind, tool) && host_.edit_state().regions.count == 0) return;
    const editing::EditScope scope = host_.edit_state().scope();
    const bool tempo = target_.kind == Kind::tempo;
    switch (tool) {
    case Tool::mark:
    case Tool::edit:
        return;
    case Tool::track:
        if (auto t = host_.select_track(this, target_.track)) set_track(*t);
        return;
    case Tool::channel:
        // A track with a channel of its own fixes the channel of the graph, so another can be
        // picked only where the track has none.
        if (song().trkinfo[size_t(target_.track)].channel) {
            host_.beep();
            return;
        }
        if (auto c = ask_channel(this, target_.channel)) {
            target_.channel = uint8_t(*c);
            renew_title();
            // Another channel selects other events from the same page, so the points are built
            // again but the layout stays.
            rebuild();
        }
        return;
    case Tool::limit:
        return open_dialog(ValueTool::limit);
    case Tool::scale:
        return open_dialog(ValueTool::scale);
    case Tool::shift:
        return open_dialog(ValueTool::shift);
    case Tool::fit:
        return open_dialog(ValueTool::none);
    case Tool::invert:
        // The event tools return how many events they changed; comparing with 0 turns that into
        // the yes or no that edit() expects.
        edit("Invert", [&](Song& s) { return invert(s, target_, scope) > 0; });
        return;
    case Tool::thin:
        edit("Thin", [&](Song& s) { return thin(s, target_, scope) > 0; });
        return;
    case Tool::smooth:
        // needs_region asks for a region only on the controllers palette, so the other kinds are
        // stopped here.
        if (scope.regions.count == 0) return;
        if (scope.regions.count > 1 &&
            host_.presenter().show(
                this,
                QStringLiteral("Warning... Multiple regions selected. Only editing first region."),
                QString::fromLatin1(kMessageTitle), MessageButtons::ok_cancel,
                MessageIcon::exclamation) != answer_ok)
            return;
        edit("Smooth", [&](Song& s) { return smooth(s, target_, scope) > 0; });
        return;
    case Tool::erase:
        if (tempo) {
            const auto [from, to] = tempo_region();
            edit("Delete", [&](Song& s) { return tempo_delete(s, from, to); });
        } else {
            edit("Delete", [&](Song& s) { return delete_events(s, target_, scope) > 0; });
        }
        return;
    }
}

Msg GraphView::apply_value_tool(ValueTool tool, const ToolValues& v) {
    const editing::EditScope scope = host_.edit_state().scope();
    const bool tempo = target_.kind == Kind::tempo;
    const auto [from, to] = tempo_region();
    // The tempo tools have nothing to work on without a region. The event tools go on, with the
    // scope deciding what they cover.
    if (tempo && host_.edit_state().regions.count == 0) return Msg::none;
    Msg result = Msg::none;
    switch (tool) {
    case ValueTool::shift:
        edit("Shift", [&](Song& s) {
            return tempo ? tempo_shift(s, from, to, v.amount)
                         : shift(s, target_, scope, v.amount) > 0;
        });
        break;
    case ValueTool::scale:
        edit("Scale", [&](Song& s) { return scale(s, target_, scope, v.percent) > 0; });
        break;
    case ValueTool::limit:
        edit("Limit", [&](Song& s) {
            return tempo ? tempo_limit(s, from, to, v.lower, v.upper)
                         : limit(s, target_, scope, v.lower, v.upper) > 0;
        });
        break;
    case ValueTool::none:
        edit("Fit", [&](Song& s) {
            // Only the fit reports a reason for failing. It is carried out of the lambda through
            // result, so that the dialog can be told about it.
            result = tempo_fit(s, from, to, uint32_t(v.amount));
            return result == Msg::none;
        });
        break;
    }
    // The values become the next dialog's starting point, unless the fit has failed.
    if (result == Msg::none) last_values(target_.kind) = v;
    return result;
}

bool GraphView::open_value_dialog(const QString& name) {
    for (ValueTool t : {ValueTool::shift, ValueTool::scale, ValueTool::limit, ValueTool::none}) {
        if (name != QLatin1String(dialog_name(t))) continue;
        // By name, the tempo map opens just the fit dialog, and the other kinds open just shift,
        // scale and limit.
        if ((t == ValueTool::none) != (target_.kind == Kind::tempo)) return false;
        open_dialog(t);
        // False when a dialog was already open in another view, because open_dialog then only
        // beeps.
        return value_dialog() != nullptr;
    }
    return false;
}

void GraphView::open_dialog(ValueTool tool) {
    if (g_dialog) {
        host_.beep();
        return;
    }
    const TempoLimits l = tempo_limits(song());
    ToolValues initial = last_values(target_.kind);
    // The pair 1 and 127 counts as not yet set and is replaced by the defaults of the kind, which
    // for the tempo map depend on the song's upper limit. The amount and the percentage are kept.
    if (tool == ValueTool::limit && initial.upper == 127 && initial.lower == 1)
        initial =
            ToolValues{initial.amount, initial.percent, default_values(target_.kind, l.high).upper,
                       default_values(target_.kind, l.high).lower};
    // A fit starts from 0 each time and not from the remembered amount, which a shift may have
    // left behind.
    if (tool == ValueTool::none) initial.amount = 0;
    auto* d = new ValueDialog(
        this, target_.kind, tool, initial, l.low, l.high,
        [this, tool](const ToolValues& v) { return apply_value_tool(tool, v); },
        [this](Msg m) { host_.report(m); });
    g_dialog = d;
    g_dialog_owner = this;
    connect(d, &QObject::destroyed, this, [this] {
        if (g_dialog_owner == this) g_dialog_owner = nullptr;
    });
    connect(d, &QDialog::finished, this, [this, d] {
        // A newer dialog may have taken the place by now; its pointer and owner must not be
        // cleared on behalf of this one.
        if (g_dialog == d) {
            g_dialog = nullptr;
            g_dialog_owner = nullptr;
        }
        // The palette goes with the dialog, however the dialog was ended.
        if (g_palette_owner == this && g_palette) g_palette->close();
    });
    d->show();
}

void GraphView::close_value_dialog() {
    // Closes the dialog whichever view owns it. The pointers are cleared afterwards so that a new
    // one can be opened at once.
    if (g_dialog) g_dialog->close();
    g_dialog = nullptr;
    g_dialog_owner = nullptr;
}

// --- keys ---

std::optional<size_t> GraphView::current_event() const {
    const Track& t = song().patinfo[size_t(target_.track)];
    // Nothing is current when the track's pointer stands on the last entry of the list or past it.
    if (t.current + 1 >= t.events.size()) return std::nullopt;
    if (!matches(target_, t.events[t.current])) return std::nullopt;
    // Velocity also asks that the note starts exactly at the song position; for the other kinds a
    // match with the target is enough.
    if (target_.kind == Kind::velocity && t.events[t.current].time != song().song_position)
        return std::nullopt;
    return t.current;
}

void GraphView::select_neighbour(int direction) {
    const Track& t = song().patinfo[size_t(target_.track)];
    const std::vector<Event>& e = t.events;
    std::optional<size_t> found;
    if (direction > 0) {
        // If the current event matches and lies at the song position, it is already chosen and the
        // search starts after it. Otherwise it may itself be the next one: with current at 7, the
        // search starts at 8 in the first case and at 7 in the second.
        const bool at_current = t.current < e.size() && e[t.current].time == song().song_position &&
                                matches(target_, e[t.current]);
        for (size_t i = t.current + (at_current ? 1 : 0); i + 1 < e.size(); ++i)
            if (matches(target_, e[i])) {
                found = i;
                break;
            }
    } else {
        // The index is lowered before use, so with current at 7 the first event tried is 6. The
        // last entry of the list is not tried.
        for (size_t i = std::min<size_t>(t.current, e.size() - 1); i-- > 0;)
            if (matches(target_, e[i])) {
                found = i;
                break;
            }
    }
    if (!found) {
        host_.beep();
        return;
    }
    // A copy, because the event is still needed after the position has moved.
    const Event chosen = e[*found];
    host_.position_moved(chosen.time, this);
    // The position finds the first event at that tick; the chosen one becomes current.
    host_.document().engine_song().patinfo[size_t(target_.track)].current = uint32_t(*found);
    if (target_.kind == Kind::velocity) host_.preview_note(chosen, target_.track);
    follow_position();
}

void GraphView::delete_current() {
    const auto index = current_event();
    if (!index) {
        host_.beep();
        return;
    }
    edit("Delete", [&](Song& s) {
        editing::delete_event(s, target_.track, *index);
        return true;
    });
}

void GraphView::open_current() {
    const auto index = current_event();
    if (!index || host_.playing()) {
        host_.beep();
        return;
    }
    const Song& s = song();
    const std::vector<Event>& events = s.patinfo[size_t(target_.track)].events;
    const Event e = events[*index];
    // Events without a duration, such as controllers, get 0.
    const uint32_t duration = editing::note_duration(events, *index).value_or(0);
    EventFields initial{e.status, e.time, e.data1, e.data2, duration};
    const EventDialogContext context{s, host_.note_names(), host_.presenter()};
    const auto fields = host_.event_dialogs().edit(this, context, initial);
    if (!fields) return;
    const size_t at = *index;
    edit("Edit", [&](Song& song) {
        Event changed{fields->status, fields->time, fields->data1, fields->data2, 0};
        // The old event goes first, while its index still holds; inserting the new one could shift
        // it. Both steps are one edit, and if the insertion fails the edit reports false.
        editing::delete_event(song, target_.track, at);
        return editing::insert_event(song, target_.track, changed, fields->duration) == Msg::none;
    });
}

void GraphView::scroll_page(int measures) {
    if (host_.playing()) return;
    const Song& s = song();
    const Bbt now = ticks_to_bbt(s.metermap, s.songinfo.resolution, s.song_position);
    // Signed arithmetic lets the sum drop below zero before it is raised to 1: from bar 2, going
    // back 4 gives -2 and then bar 1. Unsigned numbers would wrap to a huge bar.
    const int64_t bar = std::max<int64_t>(1, int64_t(now.bar) + measures);
    host_.position_moved(bar_start(s.metermap, s.songinfo.resolution, uint32_t(bar)), this);
    follow_position();
}

void GraphView::keyPressEvent(QKeyEvent* event) {
    const bool tempo = target_.kind == Kind::tempo;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    // Help and zoom keys keep their meaning during playback. The rest go to the transport, while
    // Space takes the path to the end of this method, which offers it to the transport first.
    const bool moving =
        event->key() != Qt::Key_F1 && event->key() != Qt::Key_Plus && event->key() != Qt::Key_Minus;
    if (moving && host_.playing() && event->key() != Qt::Key_Space) {
        host_.transport_key(*event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageUp:
        return scroll_page(-host_.zoom_measures());
    case Qt::Key_PageDown:
        return scroll_page(host_.zoom_measures());
    case Qt::Key_Home:
        host_.rewind();
        return;
    case Qt::Key_End:
        if (tempo) {
            // The tempo map covers the whole song, so its end is the latest end among all tracks.
            uint32_t end = 0;
            for (const Track& t : song().patinfo) end = std::max(end, t.end_time());
            host_.position_moved(end, this);
            follow_position();
        } else {
            host_.go_to_end_of_track(target_.track);
        }
        return;
    case Qt::Key_F1:
        host_.help(kind_info(target_.kind).help);
        return;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // Plus works on both parts of the keyboard, minus only on the keypad; the other minus
        // falls through to the transport.
        if (keypad || event->key() == Qt::Key_Plus) {
            frame_command(event->key() == Qt::Key_Plus ? 309 : 310);
            return;
        }
        break;
    default:
        break;
    }
    // These keys act on events of a track, which the tempo map does not have; there they go on to
    // the transport.
    if (!tempo) {
        switch (event->key()) {
        case Qt::Key_Left:
            return select_neighbour(-1);
        case Qt::Key_Right:
            return select_neighbour(1);
        case Qt::Key_Delete:
            return delete_current();
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return open_current();
        default:
            break;
        }
    }
    if (!host_.transport_key(*event)) ViewWindow::keyPressEvent(event);
}

} // namespace virella::graph

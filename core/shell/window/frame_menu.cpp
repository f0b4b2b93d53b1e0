// The menu "VIRELLA", its state when it opens, dispatch by identifier and help mode.
#include "frame.h"

#include "frame/command_table.h"
#include "frame_parts.h"
#include "frame_record.h"
#include "help_window.h"
#include "transport/transport_bar.h"
#include "view_plugins.h"
#include "view_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>

namespace virella {

namespace {

// A string_view need not end in a null, so the length is passed along with the pointer.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// F1 while a menu is open: help mode, then the highlighted item is chosen, so that it opens
// its help topic instead of running.
class MenuHelpKey : public QObject {
  public:
    // The frame is the QObject parent and deletes the filter, so build_menu keeps no pointer to
    // it.
    explicit MenuHelpKey(Frame& frame) : QObject(&frame), frame_(frame) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning false lets the menu handle the event as usual; from here on F1 is swallowed,
        // whether or not an item is highlighted.
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
            return false;
        auto* menu = qobject_cast<QMenu*>(watched);
        QAction* a = menu ? menu->activeAction() : nullptr;
        // With nothing highlighted, or with an item that only opens a submenu, there is no command
        // to explain, so the key ends here.
        if (!a || a->menu()) return true;
        // Help mode must be on before the trigger: triggering runs dispatch(), which then opens
        // the topic and leaves the command alone.
        frame_.set_help_mode(true);
        menu->close();
        a->trigger();
        return true;
    }

  private:
    Frame& frame_;
};

} // namespace

// Makes the popups first and then one action per row of the command table. Call it once, with
// popups_ empty, after record_ exists: run_dispatch_table() at the end uses record_ at once, while
// the handlers themselves are looked up only when an action fires.
void Frame::build_menu() {
    menuBar()->setObjectName("VIRELLA");
    auto* help_key = new MenuHelpKey(*this);
    for (int p = 0; p < kPopupCount; ++p) {
        QMenu* m = menuBar()->addMenu(qs(popup_title(MenuPopup(p))));
        m->setObjectName(QStringLiteral("popup_%1").arg(p));
        m->installEventFilter(help_key);
        connect(m, &QMenu::aboutToShow, this, &Frame::update_menu_state);
        // Pushed in number order, so that popups_[p] is popup p; the command loop below indexes by
        // c.popup and relies on it.
        popups_.push_back(m);
    }
    QMenu* new_window = nullptr;
    for (const CommandInfo& c : command_table()) {
        auto* a = new QAction(qs(c.text), this);
        a->setData(c.id);
        a->setObjectName(QStringLiteral("cmd_%1").arg(c.id));
        if (!c.keys.empty()) a->setShortcut(QKeySequence(qs(c.keys)));
        a->setCheckable(c.check != Check::none);
        // Only a first state: update_menu_state() sets it again from the facts whenever a popup is
        // about to show.
        a->setEnabled(c.built);
        // The id is copied into the lambda because c is only the loop's reference to the current
        // row.
        connect(a, &QAction::triggered, this, [this, id = c.id] { dispatch(id); });
        actions_[c.id] = a;
        // A command without a popup is added to the frame itself, as a shortcut works only while
        // its action belongs to some widget.
        if (c.popup == popup_none) {
            addAction(a);
            continue;
        }
        QMenu* m = popups_[c.popup];
        if (c.new_window) {
            // The submenu is made at the first row that wants it, which fixes its place in the
            // popup. Only that row's separator flag counts; later rows just join the submenu.
            if (!new_window) {
                if (c.separator_before) m->addSeparator();
                new_window = m->addMenu("&New Window");
                new_window->setObjectName("popup_new_window");
                new_window->installEventFilter(help_key);
            }
            new_window->addAction(a);
            continue;
        }
        if (c.separator_before) m->addSeparator();
        m->addAction(a);
    }
    run_dispatch_table();
}

// Gives null for an id that is not in the table, so callers have to test the result.
QAction* Frame::action(uint16_t id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// Collects everything the enabling and checking rules look at into one value, so that the rules
// need neither the engine nor the document. The engine and the record helper must already exist.
MenuFacts Frame::menu_facts() {
    const Song& s = document_.song();
    MenuFacts f;
    f.running = engine_->clock_running();
    // A track number outside 0 to kTracks - 1, such as -1, counts as no current track.
    f.current_track = s.current_track >= 0 && s.current_track < kTracks;
    f.last_view_kind = last_view_kind_;
    f.last_view_tempo = last_view_tempo_;
    f.tempo_map_elsewhere = engine_->manager_open() && !s.tempo_map_owned;
    f.echo = s.songinfo.echo != 0;
    f.record_tempo = s.songinfo.record_tempo != 0;
    f.disable_playback = engine_->playback_disabled();
    f.follow_track = s.songinfo.follow_track != 0;
    f.overdub = s.songinfo.overdub != 0;
    f.multi_track = multi_track_;
    f.tempo_dialog = tempo_dialog_open();
    f.clipboard = !edit_.clipboard.empty();
    f.staff_can_print = staff_can_print_;
    // The undo and redo fields are filled in by the record helper from the document's history.
    record_->fill_facts(f);
    return f;
}

// Runs when any of the popups opens and refreshes the whole table, not just that popup. The facts
// are read once, so all items are judged by the same state.
void Frame::update_menu_state() {
    const MenuFacts f = menu_facts();
    for (const CommandInfo& c : command_table()) {
        // Relies on build_menu() having stored an action for each row; for a missing id the index
        // would insert a null pointer, and the next line would use it.
        QAction* a = actions_[c.id];
        a->setEnabled(menu_enabled(c, f));
        // Qt flips a checkable action by itself when it is triggered, even if dispatch() then
        // refuses the command or shows help. Setting the mark from the facts puts it right.
        if (c.check != Check::none) a->setChecked(menu_checked(c, f));
        if (c.rule == Rule::undo || c.rule == Rule::redo)
            a->setText(QString::fromStdString(menu_text(c, f)));
    }
}

// Runs a command by number. False means an unknown id or a greyed command; true means only that it
// was passed to dispatch(), which does nothing for a command without a handler.
bool Frame::command(uint16_t id) {
    const CommandInfo* c = find_command(id);
    if (!c) return false;
    // In help mode a greyed command is let through, since only its topic will be opened.
    if (!help_mode_ && !menu_enabled(*c, menu_facts())) return false;
    dispatch(id);
    return true;
}

void Frame::dispatch(uint16_t id) {
    if (help_mode_) {
        // Cleared before the topic opens, so help mode lasts for one command even if that command
        // has no topic.
        help_mode_ = false;
        open_help(id);
        return;
    }
    const CommandInfo* c = find_command(id);
    if (c && !menu_enabled(*c, menu_facts())) return; // greyed since the menu was built
    // An id missing from the table skips the greying test above but still runs if a handler is
    // registered for it.
    auto it = handlers_.find(id);
    if (it != handlers_.end()) it->second();
}

void Frame::open_help(uint16_t id) {
    const CommandInfo* c = find_command(id);
    // A help number of 0 means that the command has no topic.
    if (!c || c->help == 0) {
        report(84);
        return;
    }
    help()->show_context(c->help);
}

void Frame::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        help()->show_anchor("virella.html", "index");
        return;
    }
    // A key no window took goes to the transport keys.
    if (transport_ && transport_->handle_key(*event)) return;
    QMainWindow::keyPressEvent(event);
}

// One entry per command the frame runs; the rest are present and greyed.
void Frame::run_dispatch_table() {
    // The handlers capture the frame and read its members when they run, not now. Assigning an id
    // twice replaces the first handler, so the order of the install calls below matters if two of
    // them share an id.
    auto& h = handlers_;
    h[100] = [this] { new_song(); };
    h[111] = [this] { close(); };
    h[112] = [this] {
        deps_.presenter.show(this, QStringLiteral("Virella\nVersion %1").arg(VIRELLA_VERSION),
                             "About Virella", MessageButtons::ok, MessageIcon::information);
    };
    // The transport keys, the SMPTE display and the Goto commands are the bar's.
    for (uint16_t id : {150, 151, 152, 153, 154, 608, 800, 801, 802, 803, 804, 805})
        h[id] = [this, id] { transport_->command(id); };
    // Divides the zoom by three: 9 goes to 3 and 3 to 1, where the test stops it.
    h[309] = [this] {
        if (zoom_ >= 2) zoom_ /= 3;
        document_.redraw_all(true);
    };
    // The reverse of 309: 1 goes to 3 and 3 to 9, and 9 fails the test, so it stays. The redraw
    // happens in either case.
    h[310] = [this] {
        if (zoom_ <= 8) zoom_ *= 3;
        document_.redraw_all(true);
    };
    h[311] = [this] {
        document_.apply({touch_settings, {}, 0, UINT32_MAX, "", false, false}, [](Song& s) {
            s.songinfo.follow_track = s.songinfo.follow_track ? 0 : 1;
            return true;
        });
        // Comes after the change is applied, so that the engine routes by the new follow_track
        // value.
        engine_->route_echo();
    };
    // The setup program installed beside this one, else the one on the search path.
    h[601] = [] {
        const QString beside = QCoreApplication::applicationDirPath() + "/pxsetup";
        QProcess::startDetached(QFileInfo(beside).isExecutable() ? beside : "pxsetup", {});
    };
    h[602] = [this] { options_->controls(); };
    h[603] = [this] { options_->midi_echo(); };
    h[604] = [this] { options_->overdub(); };
    h[606] = [this] { options_->metronome(); };
    h[610] = [this] { options_->channel_filter(); };
    h[607] = [this] {
        document_.apply({touch_settings, {}, 0, UINT32_MAX, "", false, true}, [](Song& s) {
            s.songinfo.record_tempo = s.songinfo.record_tempo ? 0 : 1;
            return true;
        });
    };
    h[609] = [this] {
        engine_->set_playback_disabled(!engine_->playback_disabled());
        engine_->set_position(document_.song().song_position);
    };
    // start_take() copies this flag into the recorder, so a switch in the middle of a take counts
    // from the next one.
    h[612] = [this] { multi_track_ = !multi_track_; };
    record_->install(h);
    h[900] = [this] { help()->show_anchor("virella.html", "index"); };
    h[901] = [this] { help()->show_anchor("virella.html", "keys"); };
    h[902] = [this] { help()->show_anchor("virella.html", "using"); };
    h[1000] = [this] { mdi_->tileSubWindows(); };
    h[1004] = [this] { mdi_->tileSubWindows(); };
    h[1001] = [this] { mdi_->cascadeSubWindows(); };
    h[1002] = [this] { mdi_->tileSubWindows(); };
    h[1003] = [this] { close_all(); };
    h[1005] = [this] {
        const QString name =
            deps_.chooser.save_name(this, "Save Screen Layout", "Layouts (*.lay *.LAY)");
        // An empty name means that no file was chosen, and nothing is written.
        if (!name.isEmpty()) write_layout_file(name);
    };
    h[1006] = [this] {
        const QString name =
            deps_.chooser.open_name(this, "Open Layout File", "Layouts (*.lay *.LAY)");
        if (name.isEmpty() || !read_layout_file(name, false)) return;
        document_.titles_changed(-1);
    };
    // Each view type from 1 to 8 must have an entry in the view table, because the result is used
    // without a null test.
    for (int type = 1; type <= 8; ++type)
        h[view_kind_by_type(type)->command] = [this, type] { create_view(type); };
    add_track_handlers();
    add_transform_handlers();
    add_region_handlers();
    add_song_editor_commands(*this);
    add_staff_commands(*this);
}

} // namespace virella

#include "frame.h"

#include "dialogs/table_dialog.h"
#include "engine/background_open.h"
#include "engine/qt_link.h"
#include "frame/command_table.h"
#include "frame/shell_messages.h"
#include "frame_parts.h"
#include "frame_record.h"
#include "frame_tracks.h"
#include "help_window.h"
#include "transport/transport_bar.h"
#include "view_plugins.h"
#include "view_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

namespace virella {

namespace {
// Runs `then` from the event loop once a widget of the window has painted for the first time,
// or after limit_ms when none does (a window never shown).
class AfterFirstPaint : public QObject {
  public:
    AfterFirstPaint(QWidget& window, std::function<void()> then, int limit_ms)
        : QObject(&window), window_(window), then_(std::move(then)) {
        qApp->installEventFilter(this);
        QTimer::singleShot(limit_ms, this, [this] { fire(); });
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == &window_)
            fire();
        return false;
    }

  private:
    void fire() {
        if (fired_) return;
        fired_ = true;
        qApp->removeEventFilter(this);
        // After the paint under way has been drawn, and after what else it queued.
        QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
    }
    void customEvent(QEvent*) override {
        then_();
        deleteLater();
    }
    QWidget& window_;
    std::function<void()> then_;
    bool fired_ = false;
};

EngineConfig window_engine_config() {
    EngineConfig c;
    c.waits = false; // the event loop must keep turning: waits become poll() states
    return c;
}
} // namespace

Frame::Frame(const FrameDeps& deps) : deps_(deps) {
    setObjectName("Virella");
    setWindowIcon(view_icon());
    engine_view_ = std::make_unique<FrameEngineView>(*this);
    engine_ = std::make_unique<Engine>(document_.engine_song(), deps_.link, *engine_view_,
                                       window_engine_config());
    transport_host_ = std::make_unique<FrameTransportHost>(*this);
    options_ = std::make_unique<FrameOptions>(*this, deps_.link);
    record_ = std::make_unique<FrameRecord>(*this);
    document_.set_bus(this);
    document_.clock_running = [this] { return engine_->clock_running(); };
    document_.reposition = [this] { engine_->set_position(document_.song().song_position); };
    document_.title_changed = [this] { update_title(); };
    document_.settings_changed = [this](unsigned) {
        if (transport_) transport_->refresh();
    };

    auto* centre = new QWidget(this);
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    build_transport();
    column->addWidget(transport_);
    mdi_ = new QMdiArea(centre);
    mdi_->setObjectName("mdiclient");
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(mdi_, 1);
    setCentralWidget(centre);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        auto* v = w ? qobject_cast<ViewWindow*>(w->widget()) : nullptr;
        if (!v) return;
        last_view_kind_ = v->kind();
        last_view_tempo_ = v == permanent_[2];
    });

    build_menu();
    install_file_commands();
    update_title(); // the help window is made when help is first asked for

    connect(&deps_.feed, &NoticeFeed::notice, this, &Frame::on_notice);
    connect(&deps_.feed, &NoticeFeed::manager_gone, this, &Frame::on_manager_gone);
    // The relocation counter alone: the transport redraws from the notices and the changes
    // that move what it shows, never by asking the manager on a clock. It turns only while a
    // chosen position waits to be sent.
    connect(&frame_timer_, &QTimer::timeout, this, [this] {
        engine_->frame_timer();
        if (!engine_->relocation_waiting()) frame_timer_.stop();
    });
    poll_timer_.setSingleShot(true);
    connect(&poll_timer_, &QTimer::timeout, this, [this] { engine_->poll(); });
}

Frame::~Frame() {
    // The views go while the frame is whole: their going tells the frame and its plugs (the
    // active view, what can print), which must not hear of it once the frame's members are gone.
    if (mdi_) {
        for (QMdiSubWindow* w : mdi_->subWindowList()) delete w;
        mdi_->disconnect(this);
    }
    opener_.reset(); // an opening still under way ends before the engine goes
    frame_timer_on_ = false;
    frame_timer_.stop();
    engine_->close_manager();
}

bool Frame::start(const QString& song_file) {
    // The manager's progress box turns the event loop inside open_manager: a close then would
    // free the engine's rings under the call still opening them.
    starting_ = true;
    create_permanent_views();
    return finish_start(engine_->open_manager() == EngineMsg::none, song_file);
}

void Frame::begin_start(const QString& song_file) {
    starting_ = true;
    opener_ = std::make_unique<BackgroundOpen>(*engine_, deps_.link);
    connect(opener_.get(), &BackgroundOpen::finished, this, [this, song_file](EngineMsg msg) {
        emit started(finish_start(msg == EngineMsg::none, song_file));
    });
    // The frame shown is painted first; then the manager starts opening behind the event loop,
    // and the views come while it does.
    new AfterFirstPaint(
        *this,
        [this] {
            opener_->start();
            create_permanent_views();
        },
        200);
}

bool Frame::finish_start(bool opened, const QString& song_file) {
    starting_ = false;
    create_permanent_views();
    // The first song starts from the settings the manager holds and the user's.
    record_->load_user_settings();
    if (opened) start_song_from(document_.engine_song(), engine_->manager_defaults());
    engine_->set_ready(true);
    if (!song_file.isEmpty()) open_song(song_file);
    engine_->begin_song(true);
    record_->at_start();
    document_.redraw_all(true);
    frame_timer_on_ = true;
    frame_timer_.start(100);
    transport_->refresh();
    if (close_asked_) QTimer::singleShot(0, this, &QWidget::close);
    if (!opened) return false;
    permanent_[0]->parentWidget()->showNormal();
    if (!read_layout_file(deps_.layout_path, true)) {
        permanent_[0]->parentWidget()->showNormal();
        mdi_->tileSubWindows();
    }
    return true;
}

void Frame::build_transport() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int width = screen ? screen->geometry().width() : 1024;
    const TransportMetrics metrics = TransportMetrics::for_display(deps_.display.type, width);
    transport_ = new TransportBar(*transport_host_, metrics, this);
    transport_->set_presenter(&deps_.presenter);
    transport_->setFixedHeight(metrics.height());
    connect(transport_, &TransportBar::focus_to_frame, this, &Frame::transport_focus_back);
    connect(transport_, &TransportBar::tempo_shown, this, &Frame::tempo_shown);
    transport_->refresh();
}

// After a transport button is released the keyboard goes back to the active view, or to the
// frame when no view is active, so that the transport keys keep working.
void Frame::transport_focus_back() {
    QMdiSubWindow* sub = mdi_ ? mdi_->activeSubWindow() : nullptr;
    if (sub && sub->widget())
        sub->widget()->setFocus();
    else
        setFocus();
}

void Frame::midi_to_active_window(uint16_t command, uint32_t lparam) {
    if (auto* dialog = qobject_cast<TableDialog*>(QApplication::activeModalWidget())) {
        dialog->midi_command(command, lparam);
        return;
    }
    // Another dialog that learns from MIDI input has a slot of the same name.
    if (QWidget* modal = QApplication::activeModalWidget();
        modal && modal->metaObject()->indexOfSlot("midi_command(uint16_t,uint32_t)") >= 0) {
        QMetaObject::invokeMethod(modal, "midi_command", Q_ARG(uint16_t, command),
                                  Q_ARG(uint32_t, lparam));
        return;
    }
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    if (auto* view = sub ? qobject_cast<ViewWindow*>(sub->widget()) : nullptr)
        view->midi_command(command, lparam);
}

void Frame::create_permanent_views() {
    if (permanent_[0]) return;
    for (size_t i = 0; i < kPermanentViews.size(); ++i) {
        const PermanentView& p = kPermanentViews[i];
        ViewWindow* view = i == 0   ? make_track_sheet()
                           : i == 1 ? make_song_editor_view(*this)
                                    : make_tempo_map_view(*this);
        if (!view)
            view = new ViewWindow(QString::fromUtf8(p.class_name.data(), p.class_name.size()), 0);
        QMdiSubWindow* sub = mdi_->addSubWindow(view);
        sub->setWindowIcon(view_icon());
        sub->setWindowTitle(QString::fromUtf8(p.title.data(), p.title.size()));
        view->setWindowTitle(sub->windowTitle());
        sub->installEventFilter(this); // closing a permanent view only minimises it
        sub->showMinimized();
        permanent_[i] = view;
    }
    permanent_[0]->setFocus();
}

// The view of that type from the folder that builds it, if it is built.
ViewWindow* Frame::make_plugged_view(int type) {
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
        return make_graph_editor_view(*this, type);
    case 5:
        return make_event_list_view(*this);
    case 6:
        return make_note_editor_view(*this);
    case 7:
        return make_faders_view(*this);
    case 8:
        return make_staff_view(*this);
    default:
        return nullptr;
    }
}

ViewWindow* Frame::create_view(int type) {
    const ViewKindInfo* k = view_kind_by_type(type);
    if (!k) return nullptr;
    if (table_.used() >= kMaxViews) {
        beep();
        return nullptr;
    }
    ViewWindow* view = make_plugged_view(type);
    if (!view)
        view =
            new ViewWindow(QString::fromUtf8(k->class_name.data(), k->class_name.size()), k->kind);
    table_.add(reinterpret_cast<uintptr_t>(view), k->kind);
    connect(view, &QObject::destroyed, this,
            [this, handle = reinterpret_cast<uintptr_t>(view)] { table_.remove(handle); });
    QMdiSubWindow* sub = mdi_->addSubWindow(view);
    sub->setWindowIcon(view_icon());
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(QString::fromUtf8(k->title.data(), k->title.size()));
    view->setWindowTitle(sub->windowTitle());
    sub->show();
    return view;
}

std::vector<ViewWindow*> Frame::views() const {
    std::vector<ViewWindow*> out;
    for (const ViewTable::Entry& e : table_.entries())
        if (e.handle) out.push_back(reinterpret_cast<ViewWindow*>(e.handle));
    return out;
}

void Frame::close_all() {
    for (ViewWindow* v : permanent_) v->parentWidget()->showMinimized();
    for (ViewWindow* v : views()) {
        table_.remove(reinterpret_cast<uintptr_t>(v));
        v->parentWidget()->close();
    }
}

// Delivers a notification to its audience, in table order, never to the sender and, for the
// position, never to a minimised view.
void Frame::deliver(const ViewNotice& n) {
    auto tell = [&](ViewWindow* v) {
        if (!v) return;
        if (n.command == view_position && v->parentWidget()->isMinimized()) return;
        v->notify(n.command, n.lparam);
    };
    switch (n.audience) {
    case Audience::track_sheet:
        tell(permanent_[0]);
        return;
    case Audience::song_editor:
        tell(permanent_[1]);
        return;
    case Audience::tempo_map:
        tell(permanent_[2]);
        return;
    default:
        break;
    }
    int index = 0;
    for (const ViewTable::Entry& e : table_.entries()) {
        const int i = index++;
        if (!e.handle || i == n.sender) continue;
        const bool time = e.kind & kKindTime, note = e.kind & kKindNote;
        const bool faders = (e.kind & 0xFF) == 7;
        if ((n.audience == Audience::time_views && time && !note) ||
            (n.audience == Audience::note_views && note) ||
            (n.audience == Audience::faders && faders))
            tell(reinterpret_cast<ViewWindow*>(e.handle));
    }
}

HelpWindow* Frame::help() {
    if (!help_) {
        help_ = new HelpWindow(deps_.help_dir, this);
        help_->hide();
    }
    return help_;
}

void Frame::update_title() {
    const QString name = QString::fromStdString(document_.file_name());
    setWindowTitle(QStringLiteral("Virella - %1").arg(name.isEmpty() ? "(untitled)" : name));
}

int Frame::report(int number, const QString& arg) {
    QString text = QString::fromStdString(shell_message_text(number));
    if (!arg.isEmpty()) text.replace("%s", arg);
    return deps_.presenter.show(this, text.left(79 + arg.size()), kMessageTitle, MessageButtons::ok,
                                MessageIcon::none);
}

void Frame::beep() {
    ++beeps_;
    QApplication::beep();
}

void Frame::begin_busy() {
    if (busy_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void Frame::end_busy() {
    if (busy_ > 0 && --busy_ == 0) QApplication::restoreOverrideCursor();
}

void Frame::on_notice(const ManagerNotice& n) {
    engine_->handle_notice(n);
}

void Frame::on_manager_gone(const QString& text) {
    deps_.presenter.show(this, text, kMessageTitle, MessageButtons::ok, MessageIcon::stop);
    closing_ = true; // no question: nothing can be played or saved through a manager gone
    QTimer::singleShot(0, qApp, &QApplication::quit);
}

void Frame::closeEvent(QCloseEvent* event) {
    if (starting_) {
        close_asked_ = true;
        event->ignore();
        return;
    }
    if (!closing_ && !ask_save_changes(0)) {
        event->ignore();
        return;
    }
    record_->at_exit();
    frame_timer_on_ = false;
    frame_timer_.stop();
    engine_->close_manager();
    if (help_) help_->close();
    event->accept();
}

void Frame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
}

void Frame::changeEvent(QEvent* event) {
    // Becoming active takes the tempo map back from any other program.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        engine_->hand_over_tempo_map();
    QMainWindow::changeEvent(event);
}

bool Frame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        for (ViewWindow* v : permanent_)
            if (v && watched == v->parentWidget()) {
                static_cast<QWidget*>(watched)->showMinimized();
                event->ignore();
                return true;
            }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace virella

// The MDI frame "Virella": the menu "VIRELLA" built from the command table, dispatch by
// command identifier, the transport bar above the MDI area, the three permanent views and the
// view table, the layout file, the title bar and the save questions. It owns the song document
// and the engine; views learn of changes only through the document's notifications.
#pragma once
#include "dialogs/message_presenter.h"
#include "document/song_document.h"
#include "editing/edit_state.h"
#include "engine/engine.h"
#include "files/file_dialog.h"
#include "frame/display_type.h"
#include "frame/layout_file.h"
#include "frame/menu_state.h"
#include "frame/view_kinds.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

class QMdiArea;
class QMdiSubWindow;
class QAction;
class QMenu;

namespace virella {

class NoticeFeed;
class ViewWindow;
class HelpWindow;
class FrameEngineView;
class FrameTransportHost;
class FrameOptions;
class FrameRecord;
class FrameTracks;
class TransportBar;
class FrameFiles;
class FrameConductor;
class BackgroundOpen;

// Asks for a file name: empty when cancelled.
class FileChooser {
  public:
    virtual ~FileChooser() = default;
    virtual QString open_name(QWidget* owner, const QString& title, const QString& filter) = 0;
    virtual QString save_name(QWidget* owner, const QString& title, const QString& filter) = 0;
    // The song and file dialogs with their rules; by default the two questions above answer.
    virtual FileDialogResult run_file_dialog(QWidget* owner, const FileRequest& request);
};

struct FrameDeps {
    ManagerLink& link;
    NoticeFeed& feed;
    MessagePresenter& presenter;
    FileChooser& chooser;
    DisplayType display;
    QString help_dir;
    QString layout_path; // the start-up layout file "virella.lay"
};

class Frame : public QMainWindow, private ViewBus {
    Q_OBJECT
  public:
    explicit Frame(const FrameDeps& deps);
    ~Frame() override;

    // Start-up after the frame exists: the permanent views, the manager, the song settings it
    // holds, the song named on the command line, the run prepared, the timers and the layout.
    // False when the manager failed to open (the program then ends at its first turn of the
    // loop). The manager is opened on this thread; its progress box turns the event loop.
    bool start(const QString& song_file);
    // The same with the manager opened off the event loop, so that the frame paints and
    // answers at once while the manager service and its driver start; started() follows.
    void begin_start(const QString& song_file);

    // A command by identifier, as the menu and the accelerators give it. False when the frame
    // does not know it or its item is greyed.
    bool command(uint16_t id);
    QAction* action(uint16_t id) const;
    // A command that a view or editor plugging in handles (view_plugins.h).
    void add_command(uint16_t id, std::function<void()> handler) {
        handlers_[id] = std::move(handler);
    }
    // Recomputes every item's greying, check mark and text, as when a menu opens.
    void update_menu_state();
    MenuFacts menu_facts();

    SongDocument& document() { return document_; }
    Engine& engine() { return *engine_; }
    QMdiArea* mdi() const { return mdi_; }
    ViewWindow* permanent_view(int i) const { return permanent_[size_t(i)]; }
    std::vector<ViewWindow*> views() const;
    const ViewTable& view_table() const { return table_; }
    // The help window, made at the first call.
    HelpWindow* help();
    TransportBar* transport() const { return transport_; }
    FrameRecord& record_parts() { return *record_; }
    FrameTracks& tracks() { return *tracks_; }
    // The regions, the event filter and the clipboard of the edit commands.
    editing::EditState& edit_state() { return edit_; }
    int beeps() const { return beeps_; }
    // The measures a time view's page shows: 1, 3 or 9 (Zoom In, Zoom Out).
    int zoom_measures() const { return zoom_; }
    const DisplayType& display() const { return deps_.display; }
    // A staff view declares whether Print can run.
    void set_staff_can_print(bool can) { staff_can_print_ = can; }
    bool help_mode() const { return help_mode_; }
    bool starting() const { return starting_; }
    // The 100 ms frame timer turns (only while a chosen position waits to be sent).
    bool frame_timer_active() const { return frame_timer_.isActive(); }
    void set_help_mode(bool on) { help_mode_ = on; }

    // The layout file.
    bool write_layout_file(const QString& path);
    bool read_layout_file(const QString& path, bool startup_default);
    Layout current_layout() const;

    // The questions about unsaved changes: true to go on.
    bool ask_save_changes(int message_number);
    // "Save current changes: NAME" whether or not the song changed: true to go on.
    bool ask_save_with_name();
    bool save_song();
    bool save_song_as();
    bool open_song(const QString& path);
    // Open as the Open command does after its dialog: a MIDI file through the import options.
    bool open_file(const QString& path, bool ask_import_options);
    bool tempo_dialog_open() const;

    // Report message n in a box titled "Virella".
    int report(int number, const QString& arg = {});
    void beep();
    void begin_busy();
    void end_busy();
    void update_title();
    // MIDI step input (commands 1200..1203) to the active window: a modal dialog that learns
    // from MIDI, else the active view.
    void midi_to_active_window(uint16_t command, uint32_t lparam);

  signals:
    // The transport bar redrew its tempo: a tempo dialog refreshes from it.
    void tempo_shown(uint16_t tempo);
    // Start-up has run to its end; false when the manager could not be opened (its message
    // has been shown).
    void started(bool opened);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    friend class FrameEngineView;
    friend class FrameTransportHost;
    friend class FrameOptions;
    friend class FrameFiles;
    friend class FrameConductor;
    // Open, Save, Save As, Comments, dropped files and the Conductor menu.
    void install_file_commands();
    friend class FrameRecord;
    friend class FrameTracks;
    void deliver(const ViewNotice& notice) override;
    void build_menu();
    void build_transport();
    void transport_focus_back();
    void create_permanent_views();
    bool finish_start(bool opened, const QString& song_file);
    ViewWindow* create_view(int type);
    ViewWindow* make_plugged_view(int type);
    void place_children();
    void close_all();
    void apply_window(QWidget* w, const LayoutWindow& record, bool frame);
    void dispatch(uint16_t id);
    void open_help(uint16_t id);
    void on_notice(const ManagerNotice& n);
    void on_manager_gone(const QString& text);
    void new_song();
    void run_dispatch_table();
    void add_track_handlers();
    // The Edit menu: the transforming operations, and the clipboard, regions and filter.
    void add_transform_handlers();
    void add_region_handlers();
    ViewWindow* make_track_sheet();

    FrameDeps deps_;
    SongDocument document_;
    std::unique_ptr<FrameEngineView> engine_view_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<FrameTransportHost> transport_host_;
    std::unique_ptr<FrameOptions> options_;
    FrameFiles* files_ = nullptr;         // a child of the frame
    FrameConductor* conductor_ = nullptr; // a child of the frame
    std::unique_ptr<FrameRecord> record_;
    std::unique_ptr<FrameTracks> tracks_;
    std::unique_ptr<BackgroundOpen> opener_;
    QMdiArea* mdi_ = nullptr;
    TransportBar* transport_ = nullptr;
    std::array<ViewWindow*, 3> permanent_{};
    ViewTable table_;
    editing::EditState edit_;
    std::map<uint16_t, QAction*> actions_;
    std::map<uint16_t, std::function<void()>> handlers_;
    std::vector<QMenu*> popups_;
    HelpWindow* help_ = nullptr;
    QTimer frame_timer_;
    bool frame_timer_on_ = false; // from the end of start-up to the close
    QTimer poll_timer_;
    uint16_t last_view_kind_ = 0;
    bool last_view_tempo_ = false;
    bool help_mode_ = false;
    bool multi_track_ = false;
    int zoom_ = 3;
    bool staff_can_print_ = false;
    int beeps_ = 0;
    int busy_ = 0;
    bool closing_ = false;
    bool starting_ = false;
    bool close_asked_ = false; // a close while starting, done once start-up has ended
};

} // namespace virella

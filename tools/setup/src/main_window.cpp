/*
 * Shows the metronome and sync settings of the MIDI manager and keeps the buttons equal to what
 * the manager holds. A click sends a setting with SETFLAGSMIDI, and refresh() reads the values
 * back with INFOMIDI. Once connect_manager() has registered the window, notices come in through
 * the pump, and notice() passes them to the buttons, the error counts and the status or error
 * window if it is open. Those two windows delete themselves on close, so their pointers are tested
 * before use.
 */
#include "main_window.h"

#include "controls.h"
#include "error_window.h"
#include "midiplx/midiplx.h"
#include "midiplx_qt.h"
#include "status_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace virella::setup {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("BorDlg_PXS"));
    setWindowTitle(QStringLiteral("PXSETUP"));
    build_controls();
    build_menu();
}

MainWindow::~MainWindow() {
    disconnect_manager();
}

void MainWindow::build_controls() {
    auto* centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("5"));
    auto* row = new QHBoxLayout(centre);

    auto* metronome = new QGroupBox(QStringLiteral("Metronome"), centre);
    auto* m = new QVBoxLayout(metronome);
    active_ = make_check(metronome, 100, QStringLiteral("&Active"));
    device_[0] = make_radio(metronome, 101, QStringLiteral("MIDI &Notes"));
    device_[1] = make_radio(metronome, 102, QStringLiteral("&PC Speaker"));
    m->addWidget(active_);
    m->addWidget(device_[0]);
    m->addWidget(device_[1]);
    m->addStretch();
    // clicked() comes from the user and not from setChecked(), so refresh() can set the buttons
    // without sending the settings back.
    connect(active_, &QCheckBox::clicked, this,
            [](bool on) { SETFLAGSMIDI(MS_METRONOME, on ? 1 : 0); });
    for (int i = 0; i < 2; ++i)
        connect(device_[size_t(i)], &QRadioButton::clicked, this, [this, i] {
            // The manager numbers the devices from 1: MIDI Notes sends 1 and PC Speaker 2. The
            // refresh() that follows clears the other button, which Qt does not do here because
            // auto-exclusion is off.
            SETFLAGSMIDI(MS_METRODEVICE, uint16_t(i + 1));
            refresh();
        });

    auto* sync = new QGroupBox(QStringLiteral("Sync"), centre);
    auto* s = new QVBoxLayout(sync);
    const char* modes[3] = {"&Internal Clock", "MIDI &Clocks/SPP", "MIDI &Time Code"};
    for (int i = 0; i < 3; ++i) {
        sync_[size_t(i)] = make_radio(sync, 200 + i, QString::fromLatin1(modes[i]));
        s->addWidget(sync_[size_t(i)]);
        // The driver of the sync port may refuse a mode: the buttons show the one in force.
        connect(sync_[size_t(i)], &QRadioButton::clicked, this, [this, i] {
            SETFLAGSMIDI(MS_SYNCMODE, uint16_t(i));
            refresh();
        });
    }
    row->addWidget(metronome);
    row->addWidget(sync);
    setCentralWidget(centre);

    // The arrow keys move round the six buttons, as one ring.
    arrow_ring_ = {active_, device_[0], device_[1], sync_[0], sync_[1], sync_[2]};
    // The filter sees the arrow keys before the buttons do, which would otherwise handle them in
    // their own way.
    for (QWidget* w : arrow_ring_) w->installEventFilter(this);
    // Qt will not uncheck the checked button of an auto-exclusive set, so refresh() could not
    // clear a button with setChecked(false) if this stayed on.
    for (QRadioButton* r : device_) r->setAutoExclusive(false);
    for (QRadioButton* r : sync_) r->setAutoExclusive(false);
}

bool MainWindow::connect_manager() {
    SETSETUPMIDI(setup_window_id);
    // Version 0 means no manager answered. registered_ is still false then, so the event handlers
    // and disconnect_manager() leave the manager alone.
    if (INFOMIDI(MS_VERSION) == 0) return false;
    registered_ = true;
    pump_ = std::make_unique<midiplx::qt::NoticePump>();
    connect(pump_.get(), &midiplx::qt::NoticePump::notice, this,
            [this](quint16 window, quint16 msg, quint16 wparam, qint64 lparam) {
                if (window == setup_window_id) notice(msg, wparam, lparam);
            });
    connect(pump_.get(), &midiplx::qt::NoticePump::manager_gone, this,
            [this](const QString& text) { show_stop(this, text); });
    in_ports_ = INFOMIDI(MS_INPORTCOUNT);
    out_ports_ = INFOMIDI(MS_OUTPORTCOUNT);
    refresh();
    return true;
}

void MainWindow::disconnect_manager() {
    // Both closeEvent() and the destructor come here; the flag makes the second call do nothing.
    if (!registered_) return;
    registered_ = false;
    SETSETUPMIDI(0);
    pump_.reset();
}

void MainWindow::refresh() {
    active_->setChecked(INFOMIDI(MS_METRONOME) != 0);
    const int device = INFOMIDI(MS_METRODEVICE);
    // Any device number but 2, even 0, shows as MIDI Notes, so one of the pair is checked after a
    // refresh. A sync mode outside 0 to 2 instead leaves all three sync buttons clear.
    device_[0]->setChecked(device != 2);
    device_[1]->setChecked(device == 2);
    const int mode = INFOMIDI(MS_SYNCMODE);
    for (int i = 0; i < 3; ++i) sync_[size_t(i)]->setChecked(mode == i);
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && registered_) refresh();
    QMainWindow::changeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    if (registered_) refresh();
    QMainWindow::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (status_) status_->close();
    if (errors_) errors_->close();
    disconnect_manager();
    event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // A typed letter presses the control whose identifier is the letter's upper-case code.
    const QString text = event->text();
    // Shift may be held, but a letter with Ctrl, Alt or another modifier goes on to the base
    // class.
    if (text.size() == 1 && text[0].isLetter() && !(event->modifiers() & ~Qt::ShiftModifier)) {
        const int id = text[0].toUpper().unicode();
        // The space in the suffix makes the whole number count: "n" gives 78, which matches a name
        // ending in " 78" but not one ending in " 178".
        for (auto* b : findChildren<QAbstractButton*>())
            if (b->objectName().endsWith(QStringLiteral(" %1").arg(id)) && b->isEnabled()) {
                b->click();
                return;
            }
    }
    QMainWindow::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        int step = key == Qt::Key_Down || key == Qt::Key_Right ? 1
                   : key == Qt::Key_Up || key == Qt::Key_Left  ? -1
                                                               : 0;
        if (step != 0) {
            for (size_t i = 0; i < arrow_ring_.size(); ++i)
                if (arrow_ring_[i] == watched) {
                    const int n = int(arrow_ring_.size());
                    // Adding n keeps the remainder from going negative: with six buttons, up from
                    // index 0 gives (0 + 6 - 1) % 6 = 5, and down from 5 gives 0. Only the focus
                    // moves; no setting changes.
                    arrow_ring_[size_t((int(i) + n + step) % n)]->setFocus(Qt::TabFocusReason);
                    return true;
                }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::notice(uint16_t msg, uint16_t wparam, int64_t lparam) {
    switch (msg) {
    case PXM_SETTING:
        if (wparam == MS_SYNCMODE || wparam == MS_METRODEVICE || wparam == MS_METRONOME) refresh();
        // This notice restarts all six error counts from zero, whether or not the error window is
        // open.
        if (wparam == MS_LASTERROR) {
            counts_.clear();
            if (errors_) errors_->refresh();
        }
        if (status_ &&
            (wparam == MS_SYNCMODE || wparam == MS_METRODEVICE || wparam == MS_METRONOME ||
             wparam == MS_BEATSPERBAR || wparam == MS_LASTERROR || wparam == MS_FASTFORWARD ||
             wparam == MS_NORMALSPEED || wparam == MS_BPM))
            status_->notice(msg, wparam, lparam);
        break;
    case PXM_REWOUND:
    case PXM_CLOCKSTART:
    case PXM_CLOCKSTOP:
    case PXM_POSITION:
    case PXM_CLIENTOPENED:
    case PXM_SYNCSTATUS:
        if (status_) status_->notice(msg, wparam, lparam);
        break;
    case PXM_STATUS:
        // The test itself does the counting, so it must run once for each notice. Codes 1 to 64
        // are counted even with the error window closed; other codes reach the status window only
        // if they lie in its range.
        if (counts_.count(wparam)) {
            if (errors_) errors_->refresh();
        } else if (wparam >= PXST_QFCOUNT && wparam <= PXST_SONGMS && status_) {
            status_->notice(msg, wparam, lparam);
        }
        break;
    default:
        break;
    }
}

void MainWindow::show_status() {
    // The guarded pointer turns null once a closed window is deleted, so a new one is made then; a
    // window still open is only brought forward.
    if (!status_) {
        status_ = new StatusWindow(this);
        status_->setAttribute(Qt::WA_DeleteOnClose);
    }
    status_->show();
    status_->raise();
    status_->activateWindow();
}

void MainWindow::show_errors() {
    if (!errors_) {
        errors_ = new ErrorWindow(counts_, this);
        errors_->setAttribute(Qt::WA_DeleteOnClose);
    }
    errors_->refresh();
    errors_->show();
    errors_->raise();
    errors_->activateWindow();
}

void MainWindow::toggle(int16_t selector) {
    // Any nonzero value counts as on and becomes 0; zero becomes 1.
    SETFLAGSMIDI(selector, INFOMIDI(selector) ? 0 : 1);
}

void MainWindow::store() {
    if (!STORESETUPFILE()) show_stop(this, QStringLiteral(" Couldn't Save the Current Settings "));
}

} // namespace virella::setup

/*
 * Shows the MIDI manager's running state, client count, song position and sync line in a modeless
 * dialog. Values arrive in two ways: refresh() polls the manager through INFOMIDI when the dialog
 * is built and on showing, and notice() applies single changes as they are passed in. Both feed
 * the same small setters, which depend on the cached beats per bar and on the flag that says
 * whether the lower position line currently holds time code.
 */
#include "status_window.h"

#include "controls.h"
#include "midiplx/midiplx.h"
#include "status_texts.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <cstdio>

namespace virella::setup {

namespace {
QString q(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

StatusWindow::StatusWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("StatDial"));
    setWindowTitle(QStringLiteral("MIDI Plexor Status"));
    setModal(false);
    auto* form = new QFormLayout(this);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    state_ = make_static(this, 902, QStringLiteral("Stopped"));
    clients_ = make_static(this, 901, QStringLiteral("0"));
    ticks_ = make_static(this, 904, QString());
    ms_ = make_static(this, 903, QString());
    sync_ = make_static(this, 905, QString());
    // The fixed font and a minimum width measured from a full-length sample keep the layout from
    // shifting as the digits change.
    for (QLabel* l : {ticks_, ms_}) {
        l->setFont(fixed);
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("0000:00:00:000 ")));
    }
    ms_label_ = make_static(this, 906, QStringLiteral("Time Position"));
    form->addRow(QStringLiteral("State"), state_);
    form->addRow(QStringLiteral("Clients"), clients_);
    form->addRow(QStringLiteral("Bar Position"), ticks_);
    form->addRow(ms_label_, ms_);
    form->addRow(QStringLiteral("Sync"), sync_);
    // Must come last, because it writes into the labels created above.
    refresh();
}

void StatusWindow::showEvent(QShowEvent* event) {
    refresh();
    QDialog::showEvent(event);
}

// Leaves the sync line and the time-code flag alone; those change only through notice(). The beats
// per bar must be cached before show_positions(), which uses them to format the ticks.
void StatusWindow::refresh() {
    beats_per_bar_ = INFOMIDI(MS_BEATSPERBAR);
    frame_rate_ = INFOMIDI(MS_FRAMERATE);
    clients_->setText(QString::number(INFOMIDI(MS_CLIENTCOUNT)));
    set_state(INFOMIDI(MS_RUNNING) ? QStringLiteral("Playing") : QStringLiteral("Stopped"));
    show_positions(uint32_t(INFOMIDI(MS_TICKTIME)), uint32_t(INFOMIDI(MS_MSECTIME)));
}

void StatusWindow::set_state(const QString& text) {
    state_->setText(text);
}

void StatusWindow::show_positions(uint32_t ticks, uint32_t ms) {
    ticks_->setText(q(tick_position_text(ticks, beats_per_bar_)));
    // In time-code mode this label holds a frame position, so a millisecond update must not
    // overwrite it. The ticks are updated either way.
    if (!time_code_) ms_->setText(q(ms_position_text(ms)));
}

// Switches the caption and the guard flag together but not the value, which stays until the caller
// or a later position update writes it.
void StatusWindow::show_time_code(bool on) {
    time_code_ = on;
    ms_label_->setText(on ? QStringLiteral("Frame Position") : QStringLiteral("Time Position"));
}

void StatusWindow::notice(uint16_t msg, uint16_t wparam, int64_t lparam) {
    switch (msg) {
    case PXM_SETTING:
        if (wparam == MS_BPM) {
            char text[32];
            // Pads to four digits, so 96 reads "New BPM 0096". Even the longest 64-bit value needs
            // 29 bytes with its terminator, which fits the buffer.
            std::snprintf(text, sizeof text, "New BPM %04ld", long(lparam));
            set_state(QString::fromLatin1(text));
        } else if (wparam == MS_BEATSPERBAR) {
            beats_per_bar_ = int(lparam);
        } else if (wparam == MS_FASTFORWARD) {
            set_state(QStringLiteral("Fast Forward"));
        } else if (wparam == MS_NORMALSPEED) {
            // The notice only says that the speed is normal again, so the manager is asked whether
            // the song is running.
            set_state(INFOMIDI(MS_RUNNING) ? QStringLiteral("Playing") : QStringLiteral("Stopped"));
        } else if (wparam == MS_SYNCMODE && lparam != 2) {
            show_time_code(false);
        }
        break;
    case PXM_REWOUND:
        set_state(QStringLiteral("Rewinding"));
        show_positions(uint32_t(INFOMIDI(MS_TICKTIME)), uint32_t(INFOMIDI(MS_MSECTIME)));
        break;
    case PXM_CLOCKSTART:
        set_state(QStringLiteral("Playing"));
        break;
    case PXM_CLOCKSTOP:
        set_state(QStringLiteral("Stopped"));
        show_positions(uint32_t(INFOMIDI(MS_TICKTIME)), uint32_t(INFOMIDI(MS_MSECTIME)));
        break;
    case PXM_POSITION:
        set_state(QStringLiteral("New Position"));
        // The new tick position comes with the notice, while the matching milliseconds have to be
        // queried.
        show_positions(uint32_t(lparam), uint32_t(INFOMIDI(MS_MSECTIME)));
        break;
    case PXM_CLIENTOPENED:
        clients_->setText(QString::number(INFOMIDI(MS_CLIENTCOUNT)));
        break;
    case PXM_SYNCSTATUS:
        // The rate is read again before the text is built, since sync_status_text() takes it as an
        // argument.
        frame_rate_ = INFOMIDI(MS_FRAMERATE);
        show_time_code(false);
        sync_->setText(q(sync_status_text(wparam, frame_rate_)));
        break;
    case PXM_STATUS:
        if (wparam == PXST_QFCOUNT) {
            frame_rate_ = INFOMIDI(MS_FRAMERATE);
            // Raising the flag here makes later PXST_SONGMS notices skip the label, so the frame
            // position written below stays visible until a sync status or sync mode notice clears
            // the flag.
            show_time_code(true);
            sync_->setText(q(syncing_text(frame_rate_)));
            ms_->setText(q(frame_position_text(uint32_t(lparam), frame_rate_)));
        } else if (wparam == PXST_SONGTICKS) {
            ticks_->setText(q(tick_position_text(uint32_t(lparam), beats_per_bar_)));
        } else if (wparam == PXST_SONGMS && !time_code_) {
            ms_->setText(q(ms_position_text(uint32_t(lparam))));
        }
        break;
    default:
        break;
    }
}

} // namespace virella::setup

/*
 * Edits the manager's sync settings in a dialog: input port, time-code echo, a four-part offset
 * and a start-up delay. The constructor builds the controls and then calls load() to fill them
 * from the manager. OK runs apply(), which checks the number fields before writing anything back,
 * and the dialog closes only if that succeeds.
 */
#include "sync_dialog.h"

#include "controls.h"
#include "midiplx/midiplx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace virella::setup {

int frames_per_second(int frame_rate) {
    // Any other rate, such as 29 or 0, counts as 30, so the frame field then runs to 29.
    return frame_rate == 24 || frame_rate == 25 || frame_rate == 30 ? frame_rate : 30;
}

SyncDialog::SyncDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SYNCDIAL"));
    setWindowTitle(QStringLiteral("Sync Settings"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    auto* port_label = new QLabel(QStringLiteral("Sync Input &Port"), this);
    port_ = make_combo(this, 100);
    port_->addItems(port_names(true));
    port_label->setBuddy(port_);
    top->addWidget(port_label, 0, 0);
    top->addWidget(port_, 0, 1);
    echo_ = make_check(this, 200, QStringLiteral("&Echo MTC"));
    top->addWidget(echo_, 1, 0, 1, 2);
    layout->addLayout(top);

    const QString sixty = QStringLiteral(" The Value must be between 0-59 ");
    const char* captions[4] = {"Hours", "Minutes", "Seconds", "Frames"};
    const long highs[4] = {23, 59, 59, 29};
    const QString messages[4] = {
        QStringLiteral(" The Value must be between 0-23 "), sixty, sixty,
        QStringLiteral(" The Frame Value entered is out of the valid range ")};
    auto* group = new QGroupBox(QStringLiteral("MTC Offset"), this);
    auto* offsets = new QGridLayout(group);
    for (int i = 0; i < 4; ++i) {
        // The array order is hours, minutes, seconds, frames. load() and apply() rely on it when
        // they add the index to MS_OFFSETHOURS.
        offset_[size_t(i)] = NumberField{make_edit(group, 300 + i, 2), 0, highs[i], messages[i]};
        offsets->addWidget(new QLabel(QString::fromLatin1(captions[i]), group), 0, i);
        offsets->addWidget(offset_[size_t(i)].edit, 1, i);
    }
    layout->addWidget(group);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Startup Delay (Secs)"), this));
    delay_ = NumberField{make_edit(this, 305, 3), 0, 999,
                         QStringLiteral(" The Delay must be between 0-999")};
    row->addLayout(with_spins(this, delay_.edit, 306, 307, [this](int d) { delay_.step(d); }));
    layout->addLayout(row);
    layout->addLayout(ok_cancel(this, [this] {
        // A refused value keeps the dialog open with the entries intact, so the user can correct
        // them.
        if (apply()) accept();
    }));
    load();
}

void SyncDialog::load() {
    const int port = INFOMIDI(MS_SYNCPORT);
    // A port number beyond the list, for instance 3 with two entries, falls back to the first
    // entry.
    port_->setCurrentIndex(port < port_->count() ? port : 0);
    echo_->setChecked(INFOMIDI(MS_MTCTHRU) != 0);
    for (int i = 0; i < 4; ++i) offset_[size_t(i)].show(INFOMIDI(int16_t(MS_OFFSETHOURS + i)));
    delay_.show(INFOMIDI(MS_PREROLL));
}

bool SyncDialog::apply() {
    // The frame rate may have changed since the dialog opened: time code sets it.
    offset_[3].high = frames_per_second(INFOMIDI(MS_FRAMERATE)) - 1;
    long values[5] = {};
    NumberField* order[5] = {&offset_[0], &offset_[1], &offset_[2], &offset_[3], &delay_};
    // All five fields are read before the first setting is written, so a bad entry leaves the
    // manager unchanged. The loop stops at the first failure, shows that field's message and
    // selects its text for retyping.
    for (int i = 0; i < 5; ++i) {
        if (!order[i]->read(values[i])) {
            show_stop(this, order[i]->message);
            order[i]->edit->setFocus();
            order[i]->edit->selectAll();
            return false;
        }
    }
    // The index is -1 when nothing is selected, as with an empty list; the manager's port is then
    // left as it was.
    if (port_->currentIndex() >= 0) SETFLAGSMIDI(MS_SYNCPORT, uint16_t(port_->currentIndex()));
    SETFLAGSMIDI(MS_MTCTHRU, echo_->isChecked() ? 1 : 0);
    for (int i = 0; i < 4; ++i) SETFLAGSMIDI(int16_t(MS_OFFSETHOURS + i), uint16_t(values[i]));
    SETFLAGSMIDI(MS_PREROLL, uint16_t(values[4]));
    return true;
}

} // namespace virella::setup

/*
 * Keeps a text field and a scroll bar in line with the song's tempo and passes changes to the
 * host. Set and Return send the typed text through apply_edit(), while scroll actions send their
 * value directly from scrolled(). refresh() reloads both controls from the song, except for one
 * call after a scroll step. Closing applies the typed text a last time.
 */
#include "dialogs/tempo_dialog.h"

#include "dialogs/table_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace virella {

TempoDialog::TempoDialog(ConductorHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName("TEMPO");
    setWindowTitle(" Tempo");
    setModal(false);
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel("Tempo:", this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("edit 397");
    edit_->setMaxLength(4);
    label->setBuddy(edit_);
    row->addWidget(label);
    row->addWidget(edit_, 1);
    column->addLayout(row);
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    scroll_->setObjectName("scrollbar 398");
    scroll_->setMinimumWidth(240);
    scroll_->setSingleStep(1);
    scroll_->setPageStep(10);
    column->addWidget(scroll_);
    auto* buttons = new QHBoxLayout;
    auto* set = new QPushButton("&Set", this);
    set->setObjectName("button 1");
    set->setDefault(true);
    auto* close = new QPushButton("&Close", this);
    close->setObjectName("button 2");
    buttons->addStretch(1);
    buttons->addWidget(set);
    buttons->addWidget(close);
    column->addLayout(buttons);
    connect(set, &QPushButton::clicked, this, &TempoDialog::set_pressed);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(edit_, &QLineEdit::returnPressed, this, &TempoDialog::set_pressed);
    // actionTriggered comes from the user's actions and not from setValue(), so showing a tempo
    // does not set it again. It arrives before the bar takes its new value, which is why
    // scrolled() queues its redisplay.
    connect(scroll_, &QScrollBar::actionTriggered, this, &TempoDialog::scrolled);
    show_song_tempo();
}

void TempoDialog::show_song_tempo() {
    const SongInfo& si = host_.song().songinfo;
    edit_->setText(QString::number(si.tempo));
    const QSignalBlocker block(scroll_);
    // The range goes first, because setValue() clamps to the range in force.
    scroll_->setRange(si.tempo_min, si.tempo_max);
    scroll_->setValue(si.tempo);
}

void TempoDialog::refresh() {
    // The flag covers a single call; the next refresh reads the song again.
    if (skip_refresh_) {
        skip_refresh_ = false;
        return;
    }
    show_song_tempo();
}

// The edit's tempo, when it is a number within the limits, becomes the song's.
bool TempoDialog::apply_edit(bool beep_outside) {
    const SongInfo& si = host_.song().songinfo;
    const std::optional<long> v = read_integer(edit_->text());
    if (!v || *v < si.tempo_min || *v > si.tempo_max) {
        if (beep_outside) host_.beep();
        return false;
    }
    host_.set_tempo(uint16_t(*v));
    return true;
}

void TempoDialog::set_pressed() {
    apply_edit(true);
    edit_->setFocus();
}

// Each step of the scroll bar sets the tempo at once; the refresh that the transport then
// asks for is this dialog's own and is skipped.
void TempoDialog::scrolled(int action) {
    // Steps count from the song's tempo, not from the bar's value: at 120, a page step up asks for
    // 130.
    const SongInfo& si = host_.song().songinfo;
    int v = si.tempo;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        v -= 1;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        v += 1;
        break;
    case QAbstractSlider::SliderPageStepSub:
        v -= 10;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        v += 10;
        break;
    case QAbstractSlider::SliderToMinimum:
        v = si.tempo_min;
        break;
    case QAbstractSlider::SliderToMaximum:
        v = si.tempo_max;
        break;
    case QAbstractSlider::SliderMove:
        // During a drag the slider position is already the new one, while value() may still be the
        // old.
        v = scroll_->sliderPosition();
        break;
    default:
        return;
    }
    // A step past a limit is dropped, not clamped: with a maximum of 250, a page up from 245 sends
    // nothing. The flag is set before set_tempo(), so that a refresh made inside that call finds
    // it.
    if (v >= si.tempo_min && v <= si.tempo_max) {
        skip_refresh_ = true;
        host_.set_tempo(uint16_t(v));
    }
    // The bar shows the song's tempo, not the step asked for.
    QMetaObject::invokeMethod(
        this, [this] { show_song_tempo(); }, Qt::QueuedConnection);
}

void TempoDialog::closeEvent(QCloseEvent* event) {
    // A repeated close event does not apply the text again. Text outside the limits is dropped
    // without a beep and does not keep the dialog open.
    if (!closed_) {
        closed_ = true;
        apply_edit(false);
    }
    QDialog::closeEvent(event);
}

// Escape closes the dialog as Close does, so that the edit's tempo is applied.
void TempoDialog::keyPressEvent(QKeyEvent* event) {
    // The base class answers Escape with reject(), not close().
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace virella

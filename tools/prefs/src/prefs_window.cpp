/*
 * Runs the main window, which keeps the last good numbers in ticks_ and fast_ apart from the text
 * in the edits. Typed text becomes a value only in commit(), when an edit loses the focus or
 * store() finds it focused; the spin buttons change the value directly. event() calls load() on
 * show and activation, but only while nothing differs from loaded_, the copy of what was last read
 * or stored. The event filter on the controls in tab_order drives both the commits and the Tab
 * order.
 */
#include "prefs_window.h"

#include "device_dialog.h"
#include "spinctl/incbutton.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <iterator>

namespace pxprefs {

namespace {

// These numbers become part of the object names. tab_order in the header repeats some of them as
// plain numbers, so change both together.
constexpr int tick_edit = 105, fast_edit = 106, multimedia_check = 107;
constexpr int tick_up = 115, tick_down = 125, fast_up = 116, fast_down = 126;
constexpr int devices_id = 11, store_id = 10, done_id = 12;

QString name(const char* kind, int id) {
    return QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(id);
}

QPushButton* make_button(const QString& text, int id, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name("button", id));
    return b;
}

// An edit with its up and down buttons stacked beside it.
QHBoxLayout* spin_row(QLineEdit* edit, spinctl::IncButton* up, spinctl::IncButton* down) {
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    // Each arrow is half the edit's height, so the stacked pair is about as tall as the edit.
    const int h = edit->sizeHint().height() / 2;
    for (spinctl::IncButton* b : {up, down}) {
        b->setFixedSize(h + 2, h);
        arrows->addWidget(b);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(edit);
    row->addLayout(arrows);
    return row;
}

} // namespace

DeviceLists driver_devices() {
    return {pxmpc::input_devices(), pxmpc::output_devices()};
}

// The keys are not read here: event() does that when the window is first shown, and until then it
// holds the defaults.
PrefsWindow::PrefsWindow(Presenter& presenter, DeviceLister devices, QWidget* parent)
    : QWidget(parent), presenter_(presenter), devices_(std::move(devices)) {
    setObjectName(QStringLiteral("PXPREF"));
    setWindowTitle(QStringLiteral("MIDI Plexor Preferences"));
    build();
}

void PrefsWindow::build() {
    auto* tick = new QLineEdit(this);
    auto* fast = new QLineEdit(this);
    tick->setObjectName(name("edit", tick_edit));
    fast->setObjectName(name("edit", fast_edit));
    for (QLineEdit* e : {tick, fast}) {
        e->setMaxLength(5);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
        e->setAlignment(Qt::AlignRight);
    }
    // Each Field points at the member that holds its number, so step() and commit() serve both
    // edits with the same code.
    tick_field_ = {tick, &ticks_, min_ticks, max_ticks, tick_message};
    fast_field_ = {fast, &fast_, min_fast, max_fast, fast_message};

    // All four arrows share one slot, and step() tells them apart by id.
    auto spin = [this](int id, uint32_t style) {
        auto* b = new spinctl::IncButton(id, style, this);
        connect(b, &spinctl::IncButton::command, this, &PrefsWindow::step);
        return b;
    };
    auto* tick_label = new QLabel(QStringLiteral("Set Clock &Tick Rate in MSecs (1-20)"), this);
    auto* fast_label = new QLabel(QStringLiteral("&Fast Forward Multiplier (2-10)"), this);
    // The buddy makes the label's shortcut letter move the focus to the edit.
    tick_label->setBuddy(tick);
    fast_label->setBuddy(fast);
    multimedia_ = new QCheckBox(QStringLiteral("Use Multimedia Timer"), this);
    multimedia_->setObjectName(name("check", multimedia_check));

    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(tick_label, 0, 0);
    grid->addLayout(
        spin_row(tick, spin(tick_up, spinctl::IB_UP), spin(tick_down, spinctl::IB_DOWN)), 0, 1);
    grid->addWidget(fast_label, 1, 0);
    grid->addLayout(
        spin_row(fast, spin(fast_up, spinctl::IB_UP), spin(fast_down, spinctl::IB_DOWN)), 1, 1);
    grid->addWidget(multimedia_, 2, 0, 1, 2);

    devices_button_ = make_button(QStringLiteral("&MME Setup"), devices_id, this);
    auto* store_button = make_button(QStringLiteral("&Store"), store_id, this);
    auto* done_button = make_button(QStringLiteral("&Done"), done_id, this);
    connect(devices_button_, &QPushButton::clicked, this, &PrefsWindow::open_devices);
    connect(store_button, &QPushButton::clicked, this, &PrefsWindow::store);
    connect(done_button, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {devices_button_, store_button, done_button}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // control() finds widgets by object name, so this must wait until all five exist and are
    // named.
    for (int id : tab_order) control(id)->installEventFilter(this);
}

PrefsWindow::~PrefsWindow() {
    // The edits lose the focus while the base class destroys them: no check then.
    for (int id : tab_order) control(id)->removeEventFilter(this);
}

QWidget* PrefsWindow::control(int id) const {
    // Any id but the two edits is looked up as a button. An id of another kind in tab_order, such
    // as the check box's 107, would give null and crash the loops that use it.
    const char* kind = id == tick_edit || id == fast_edit ? "edit" : "button";
    return findChild<QWidget*>(name(kind, id));
}

Preferences PrefsWindow::preferences() const {
    return {ticks_, fast_, multimedia_->isChecked()};
}

bool PrefsWindow::unsaved() const {
    // This compares the held values, so text still being typed does not count until it is
    // committed.
    const Preferences p = preferences();
    return p.ticks != loaded_.ticks || p.fast != loaded_.fast || p.multimedia != loaded_.multimedia;
}

void PrefsWindow::load() {
    devices_button_->setEnabled(multimedia_driver_configured());
    loaded_ = read_preferences();
    fast_ = loaded_.fast;
    ticks_ = loaded_.ticks;
    fast_field_.edit->setText(QString::number(fast_));
    tick_field_.edit->setText(QString::number(ticks_));
    multimedia_->setChecked(loaded_.multimedia);
    // The focus moves last. If it leaves the multiplier edit, that edit is committed, and by now
    // its text is the value just read.
    tick_field_.edit->setFocus(Qt::OtherFocusReason);
}

// The multimedia_ test keeps unsaved() from running before build() has made the check box it
// reads.
bool PrefsWindow::event(QEvent* e) {
    // Another program (or the command line) may have changed the keys meanwhile; what the user
    // has changed here and not stored yet is kept.
    if (multimedia_ && (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) &&
        !unsaved())
        load();
    return QWidget::event(e);
}

bool PrefsWindow::eventFilter(QObject* watched, QEvent* e) {
    auto* w = static_cast<QWidget*>(watched);
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            tab(w, key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
            // Swallowing the key keeps Qt's own focus order, which is not limited to tab_order,
            // from moving the focus as well.
            return true;
        }
    }
    for (Field* f : {&tick_field_, &fast_field_}) {
        if (watched != f->edit) continue;
        if (e->type() == QEvent::FocusIn)
            QTimer::singleShot(0, f->edit, &QLineEdit::selectAll); // after a click places the caret
        else if (e->type() == QEvent::FocusOut)
            commit(*f);
    }
    // Focus events are only watched here and still go on to the edit.
    return QWidget::eventFilter(watched, e);
}

void PrefsWindow::tab(QWidget* from, bool back) {
    constexpr int n = int(std::size(tab_order));
    int at = 0;
    while (at < n && control(tab_order[at]) != from) ++at;
    // Disabled controls (the device button without the driver) cannot take the focus.
    for (int i = 1; i < n; ++i) {
        // In C++ the remainder of a negative number is negative, hence the second + n. Going back
        // from index 0 gives -1, then 4, the last of the five; going forward from 4 gives 0.
        QWidget* next = control(tab_order[((back ? at - i : at + i) % n + n) % n]);
        if (next->isEnabled()) {
            // When the focus leaves an edit this way, the event filter commits its text.
            next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
    }
}

// Counts from the held value, not from the text in the edit, and then overwrites that text.
void PrefsWindow::step(int id) {
    const bool up = id == tick_up || id == fast_up;
    Field& f = id == tick_up || id == tick_down ? tick_field_ : fast_field_;
    *f.value = step_wrapped(*f.value, up, f.low, f.high);
    f.edit->setText(QString::number(*f.value));
}

void PrefsWindow::commit(Field& f) {
    if (auto v = parse_in_range(f.edit->text().toStdString(), f.low, f.high)) {
        *f.value = *v;
        return;
    }
    // The good value goes back before the message appears. The box takes the focus, and if that
    // commits the edit again, the text now passes instead of raising a second message.
    f.edit->setText(QString::number(*f.value));
    presenter_.error(this, QString::fromLatin1(f.message), QString::fromLatin1(error_caption));
}

void PrefsWindow::store() {
    // A shortcut presses the button without taking the focus from an edit.
    for (Field* f : {&tick_field_, &fast_field_})
        if (f->edit->hasFocus()) commit(*f);
    // Text refused just above has been replaced by the last good value, so what is written here is
    // in range.
    const Preferences p = preferences();
    if (!store_preferences(p)) {
        presenter_.error(this, store_failure_message(), QString::fromLatin1(error_caption));
        return;
    }
    // Updated only after a successful write, so after a failure the changes still count as unsaved
    // and activation does not reload over them.
    loaded_ = p;
}

std::unique_ptr<DeviceDialog> PrefsWindow::make_device_dialog() {
    // The lister is asked each time, so the dialog shows the devices present when it is opened.
    const DeviceLists lists = devices_();
    // The window is the Qt parent but the caller owns the dialog and must destroy it before the
    // window goes, or it would be deleted twice.
    return std::make_unique<DeviceDialog>(lists.inputs, lists.outputs, presenter_, this);
}

void PrefsWindow::open_devices() {
    // The temporary pointer lives to the end of this statement, so the dialog is destroyed once
    // exec() returns.
    make_device_dialog()->exec();
}

} // namespace pxprefs

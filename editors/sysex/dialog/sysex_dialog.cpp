/*
 * Edits the bytes of a system exclusive message in a scrolling grid of hex cells, together with
 * the time of its event. The grid is a window onto the data: cell k shows the byte at first_ + k,
 * and scrolling changes first_ and refills the cells. Each accepted keystroke goes into the
 * dialog's own data at once, and the host gets that data only when OK commits it. Typing, trimming
 * and scrolling therefore have to bring the cells, the length and the scroll bar back in step with
 * data_ and first_.
 */
#include "sysex_dialog.h"

#include "dialogs/message_presenter.h"
#include "model/messages.h"
#include "sysex_host.h"
#include "timefmt/timefmt.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace virella {

// The layout is made before the build methods, which fetch it through layout(), and the fills come
// last because they write to the widgets those methods create.
SysexDialog::SysexDialog(SysexHost& host, Setup setup, QWidget* parent)
    : QDialog(parent), host_(host), data_(std::move(setup.data)), time_(setup.time),
      meters_(setup.meters), resolution_(setup.resolution) {
    setObjectName("SYSEXEDIT");
    setWindowTitle("System Exclusive Editor");
    auto* column = new QVBoxLayout(this);
    build_grid();
    build_fields();
    build_buttons();
    column->setSizeConstraint(QLayout::SetFixedSize);
    refill();
    show_length();
    update_scroll_range();
}

void SysexDialog::build_grid() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(2);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const int cell_width = QFontMetrics(fixed).horizontalAdvance("000") + 8;
    // Lets through up to two hex digits, including 80 to ff; cell_edited() turns those down.
    auto* hex = new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,2}"), this);
    for (int r = 0; r < kRows; ++r) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("static %1").arg(kFirstRowLabel + r));
        label->setFont(fixed);
        row_labels_[size_t(r)] = label;
        grid->addWidget(label, r, 0);
        for (int c = 0; c < kColumns; ++c) {
            // Cells are numbered along the rows, and this k is both the index in cells_ and the
            // distance from first_.
            const int k = r * kColumns + c;
            auto* cell = new QLineEdit(this);
            cell->setObjectName(QStringLiteral("edit %1").arg(kFirstCell + k));
            cell->setFont(fixed);
            cell->setMaxLength(2);
            cell->setValidator(hex);
            cell->setAlignment(Qt::AlignCenter);
            cell->setFixedWidth(cell_width);
            // Focus changes and the keys that move between rows are caught in eventFilter() before
            // the cell handles them.
            cell->installEventFilter(this);
            // textEdited comes only from the person's typing, so the setText() of a refill isn't
            // taken for an edit.
            connect(cell, &QLineEdit::textEdited, this,
                    [this, k](const QString& text) { cell_edited(k, text); });
            cells_[size_t(k)] = cell;
            grid->addWidget(cell, r, c + 1);
        }
    }
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName("scrollbar 231");
    scroll_->setSingleStep(1);
    scroll_->setPageStep(kRows);
    // actionTriggered arrives before the bar takes its new value, which lets scrolled() decide on
    // the position itself.
    connect(scroll_, &QScrollBar::actionTriggered, this, &SysexDialog::scrolled);
    grid->addWidget(scroll_, 0, kColumns + 1, kRows, 1);
    column->addLayout(grid);
}

void SysexDialog::build_fields() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Length:", this));
    length_ = new QLabel(this);
    length_->setObjectName("static 400");
    length_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    row->addWidget(length_);
    row->addStretch(1);
    auto* time_label = new QLabel("&Time:", this);
    row->addWidget(time_label);
    const Bbt at = ticks_to_bbt(meters_, resolution_, time_);
    const uint32_t parts[3] = {at.bar, at.beat, at.tick};
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), this);
    for (int i = 0; i < 3; ++i) {
        auto* field = new QLineEdit(QString::number(parts[i]), this);
        field->setObjectName(QStringLiteral("edit %1").arg(228 + i));
        field->setValidator(digits);
        field->setFixedWidth(QFontMetrics(field->font()).horizontalAdvance("000000") + 8);
        // Remembers that the time was typed. ok() reads the fields only then, as the text may not
        // stand for the event's exact time.
        connect(field, &QLineEdit::textEdited, this, [this] { time_edited_ = true; });
        time_fields_[size_t(i)] = field;
        row->addWidget(field);
        if (i < 2) row->addWidget(new QLabel(":", this));
    }
    time_label->setBuddy(time_fields_[0]);
    column->addLayout(row);
}

void SysexDialog::build_buttons() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    auto* row = new QHBoxLayout;
    auto button = [&](const char* text, int id, void (SysexDialog::*act)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("button %1").arg(id));
        // Buttons in a dialog are auto-default in Qt, so Enter would press whichever has the
        // focus; this leaves Enter to OK, the default set below.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, act);
        row->addWidget(b);
        return b;
    };
    button("&Export", 14, &SysexDialog::export_file);
    button("&Import", 15, &SysexDialog::import_file);
    button("&Trim", 16, &SysexDialog::trim);
    button("&Send", 17, &SysexDialog::send);
    row->addStretch(1);
    button("OK", 1, &SysexDialog::ok)->setDefault(true);
    button("Cancel", 2, &SysexDialog::reject);
    column->addLayout(row);
}

// Past the end of the data there is no byte and the cell is blank. With first_ at 32, cell 5 shows
// byte 37.
void SysexDialog::show_cell(int k) {
    const std::optional<uint8_t> v = data_.at(first_ + uint32_t(k));
    cells_[size_t(k)]->setText(v ? QString::asprintf("%02x", *v) : QString());
}

// The cell being typed in is skipped, since rewriting it would turn a first digit "7" into "07"
// under the cursor.
void SysexDialog::refill(int typing) {
    for (int k = 0; k < kCells; ++k)
        if (k != typing) show_cell(k);
    for (int r = 0; r < kRows; ++r)
        row_labels_[size_t(r)]->setText(
            QString::asprintf("%05lX", static_cast<unsigned long>(first_ + uint32_t(r) * 16)));
}

void SysexDialog::show_length() {
    const unsigned long n = data_.length();
    length_->setText(QString::asprintf("%05lx Hex (%ld Dec)", n, long(n)));
}

// Rows of the data and sixteen more, so that the bar reaches past the end to append.
void SysexDialog::update_scroll_range() {
    // The range is in rows of 16 bytes: 40 bytes give 2 + 16 = 18. Signals are blocked because the
    // bar is only being matched to the data here, not moved by the person.
    const QSignalBlocker block(scroll_);
    scroll_->setRange(0, int(data_.length() / 16 + 16));
    scroll_->setValue(int(first_ / 16));
}

// Offsets are signed and 64 bits wide so that a step up from the first row gives -16 and is
// clamped to 0 instead of wrapping round.
void SysexDialog::scroll_to(int64_t offset) {
    const int64_t last = int64_t(scroll_->maximum()) * 16;
    offset = std::clamp<int64_t>(offset, 0, last);
    first_ = uint32_t(offset);
    refill();
    const QSignalBlocker block(scroll_);
    scroll_->setValue(int(first_ / 16));
}

void SysexDialog::scrolled(int action) {
    // Steps are counted from first_, the offset really shown, and not from the bar's value. Only a
    // jump to the end and a dragged slider take their target from the bar.
    int64_t to = first_;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        to -= 16;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        to += 16;
        break;
    case QAbstractSlider::SliderPageStepSub:
        to -= kCells;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        to += kCells;
        break;
    case QAbstractSlider::SliderToMinimum:
        to = 0;
        break;
    case QAbstractSlider::SliderToMaximum:
        to = int64_t(scroll_->maximum()) * 16;
        break;
    case QAbstractSlider::SliderMove:
        to = int64_t(scroll_->sliderPosition()) * 16;
        break;
    default:
        return;
    }
    scroll_to(to);
    // The bar moves to the position shown, not to the step it asked for.
    scroll_->setSliderPosition(int(first_ / 16));
}

// Runs at each keystroke, so typing 7f stores 07 and then 7f. Typing 80 stores 08 first; the
// second digit is refused and the cell shows 08 again.
void SysexDialog::cell_edited(int k, const QString& text) {
    if (text.isEmpty()) return; // nothing typed yet; leaving the cell shows its byte again
    const uint32_t offset = first_ + uint32_t(k);
    const uint32_t before = data_.length();
    bool ok = false;
    const uint32_t value = text.toUInt(&ok, 16);
    if (!ok || value >= 0x80 || !data_.set(offset, uint8_t(value))) {
        // A data byte stays below 0x80: the cell keeps what it held.
        show_cell(k);
        host_.beep();
        return;
    }
    changed_ = true;
    // Typing past the end can lengthen the data. Other cells may then have a byte to show and the
    // bar a longer range, so both are renewed.
    if (data_.length() != before) {
        refill(k);
        update_scroll_range();
    }
    show_length();
}

void SysexDialog::wheelEvent(QWheelEvent* event) {
    // Qt counts 120 for one notch of a usual wheel, positive away from the person: 240 scrolls up
    // two rows.
    const int steps = event->angleDelta().y() / 120;
    for (int i = 0; i < std::abs(steps); ++i)
        scroll_->triggerAction(steps > 0 ? QAbstractSlider::SliderSingleStepSub
                                         : QAbstractSlider::SliderSingleStepAdd);
    event->accept();
}

// Up and Down move between rows and scroll a line at the grid's edges; Page Up and Page Down
// scroll a page.
bool SysexDialog::cell_key(int k, int key) {
    // Tells eventFilter() whether the key was used. Focus moves by a whole row and so stays in the
    // same column; at the edges the data scrolls under the focused cell instead.
    const int row = k / kColumns;
    switch (key) {
    case Qt::Key_Up:
        if (row > 0)
            cells_[size_t(k - kColumns)]->setFocus();
        else
            scroll_->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_Down:
        if (row < kRows - 1)
            cells_[size_t(k + kColumns)]->setFocus();
        else
            scroll_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_PageUp:
        scroll_->triggerAction(QAbstractSlider::SliderPageStepSub);
        return true;
    case Qt::Key_PageDown:
        scroll_->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    }
    return false;
}

bool SysexDialog::eventFilter(QObject* watched, QEvent* event) {
    // Objects other than the cells go straight to QDialog. For a cell its place in the array is
    // its k.
    const auto it = std::find(cells_.begin(), cells_.end(), watched);
    if (it == cells_.end()) return QDialog::eventFilter(watched, event);
    const int k = int(it - cells_.begin());
    QLineEdit* cell = *it;
    switch (event->type()) {
    case QEvent::FocusIn:
        // The focus a window gives back on activation (the first cell when the dialog opens)
        // is not the person's choice of a cell to trim at.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
            last_focused_ = k;
        // After the click that gave the focus has placed the cursor: typing replaces the byte.
        QTimer::singleShot(0, cell, [cell] { cell->selectAll(); });
        break;
    // Brings back the stored byte in two digits: a lone "5" becomes "05", and an emptied cell
    // shows its byte again.
    case QEvent::FocusOut:
        show_cell(k);
        break;
    case QEvent::KeyPress:
        // Returning true keeps the key from the line edit and the dialog. The cell is shown afresh
        // because the focus may have stayed in it while the rows scrolled.
        if (cell_key(k, static_cast<QKeyEvent*>(event)->key())) {
            show_cell(k);
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Pressing the button can take the focus out of the grid, so the cell comes from last_focused_,
// negative until one has been chosen. The offset is that of the byte now shown there, even if the
// grid has scrolled since.
void SysexDialog::trim() {
    if (last_focused_ < 0 || !data_.trim(first_ + uint32_t(last_focused_))) {
        host_.beep();
        return;
    }
    changed_ = true;
    refill();
    show_length();
    update_scroll_range();
}

// Sends the data as edited so far, without committing it to the song.
void SysexDialog::send() {
    if (!host_.send(data_.message())) host_.beep();
}

std::optional<uint32_t> SysexDialog::time_from_fields() const {
    long parts[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        parts[i] = time_fields_[size_t(i)]->text().trimmed().toLong(&ok);
        // An empty field isn't a number and ends here, before any limit is looked up.
        if (!ok) return std::nullopt;
    }
    // The allowed beats and ticks depend on the meter in force at the typed bar, so it is found
    // first. Bar 0 is looked up as 1 only to get limits, and the typed number itself is then
    // tested against them.
    const MeterEntry& meter = meter_at_bar(meters_, uint32_t(std::max(parts[0], 1L)));
    const BbtLimits limits = bbt_limits(meter.beats, meter.unit, resolution_);
    if (!limits.bar.contains(parts[0]) || !limits.beat.contains(parts[1]) ||
        !limits.tick.contains(parts[2]))
        return std::nullopt;
    return bbt_to_ticks(meters_, resolution_,
                        Bbt{uint32_t(parts[0]), uint32_t(parts[1]), uint32_t(parts[2])});
}

void SysexDialog::ok() {
    // With nothing changed the dialog closes without a commit, so the host sees no edit.
    if (!changed()) {
        accept();
        return;
    }
    // Fields left alone keep the event's time exactly, even past the bars they can show.
    const std::optional<uint32_t> time = time_edited_ ? time_from_fields() : time_;
    // A time that can't be read or is out of range leaves the dialog open, with the focus in the
    // first time field.
    if (!time) {
        report_message(host_.presenter(), this, int(Msg::out_of_range));
        time_fields_[0]->setFocus();
        return;
    }
    // If the host refuses the commit, the dialog stays open with the edited data.
    if (host_.commit(data_, *time)) accept();
}

// Closing from the title bar after a change asks whether to keep it: Yes is OK, No Cancel.
void SysexDialog::closeEvent(QCloseEvent* event) {
    if (!changed()) {
        QDialog::closeEvent(event);
        return;
    }
    const int answer = host_.presenter().show(this, "Save Changes?", kMessageTitle,
                                              MessageButtons::yes_no, MessageIcon::question);
    // Any answer but Yes drops the changes.
    if (answer != answer_yes) {
        reject();
        event->accept();
        return;
    }
    // ok() returns nothing, so whether it succeeded is read from the window: accept() hides the
    // dialog, while a bad time or a refused commit leaves it visible.
    ok();
    if (isVisible())
        event->ignore(); // the OK was refused: the dialog stays with its data
    else
        event->accept();
}

} // namespace virella

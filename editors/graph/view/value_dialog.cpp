/*
 * Builds a small modeless form of one or two number fields for the chosen tool and turns what is
 * typed into a ToolValues. Buttons and wheel steps stay within the bounds, but typing may pass
 * them, so the values are judged only on OK. OK reads the fields, checks them, then passes them to
 * the apply callback; a message from either step goes to the report callback and keeps the dialog
 * open.
 */
#include "value_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace virella::graph {

BoundedSpin::BoundedSpin(int low, int high, int value, QWidget* parent)
    : QSpinBox(parent), low_(low), high_(high) {
    // Must come before setValue, because a QSpinBox starts with the range 0 to 99 and would clamp
    // the initial value to it. The wide range lets out-of-bounds typing reach the check on OK.
    setRange(-99999, 99999);
    setValue(value);
}

void BoundedSpin::stepBy(int steps) {
    if (QApplication::keyboardModifiers() & Qt::ShiftModifier) steps *= 10;
    // A typed value outside the bounds snaps back on the first step: with bounds 0 and 100, one
    // step down from 500 gives 100, not 499.
    setValue(std::clamp(value() + steps, low_, high_));
}

const char* dialog_name(ValueTool tool) {
    switch (tool) {
    case ValueTool::shift:
        return "SHIFT";
    case ValueTool::scale:
        return "SCALE";
    case ValueTool::limit:
        return "LIMIT";
    case ValueTool::none:
        break;
    }
    return "FIT";
}

ValueDialog::ValueDialog(QWidget* owner, Kind kind, ValueTool tool, const ToolValues& initial,
                         int tempo_low, int tempo_high, std::function<Msg(const ToolValues&)> apply,
                         std::function<void(Msg)> report)
    : QDialog(owner), kind_(kind), tool_(tool), tempo_low_(tempo_low), tempo_high_(tempo_high),
      apply_(std::move(apply)), report_(std::move(report)) {
    setObjectName(dialog_name(tool));
    // Closing destroys the dialog, so a pointer to it must not be used after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto* form = new QFormLayout(this);
    const ValueBounds b = value_bounds(kind, tool, tempo_low, tempo_high);
    switch (tool) {
    case ValueTool::shift:
        setWindowTitle(QStringLiteral("Shift"));
        first_ = add_field("amount", QStringLiteral("Amount:"), b.low, b.high, initial.amount);
        break;
    case ValueTool::scale:
        setWindowTitle(QStringLiteral("Scale"));
        first_ = add_field("percent", QStringLiteral("Percent:"), b.low, b.high, initial.percent);
        break;
    case ValueTool::limit:
        setWindowTitle(QStringLiteral("Limit"));
        first_ = add_field("upper", QStringLiteral("&Upper:"), b.low, b.high, initial.upper);
        second_ = add_field("lower", QStringLiteral("&Lower:"), b.low, b.high, initial.lower);
        break;
    case ValueTool::none:
        setWindowTitle(QStringLiteral("Fit Tempo"));
        // The initial amount is in seconds: 200 fills in 3 minutes and 20 seconds, and values()
        // joins them again as 60 * 3 + 20.
        first_ = add_field("minutes", QStringLiteral("&Minutes:"), 0, 999, initial.amount / 60);
        second_ = add_field("seconds", QStringLiteral("&Seconds:"), 0, 59, initial.amount % 60);
        break;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    form->addRow(buttons);
    // Goes through press_ok() rather than straight to accept(), so a refused value leaves the
    // dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { press_ok(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

BoundedSpin* ValueDialog::add_field(const char* name, const QString& label, int low, int high,
                                    int value) {
    auto* spin = new BoundedSpin(low, high, value, this);
    spin->setObjectName(QString::fromLatin1(name));
    auto* text = new QLabel(label, this);
    text->setBuddy(spin);
    // The cast relies on the constructor having installed the form layout before it adds a field.
    static_cast<QFormLayout*>(layout())->addRow(text, spin);
    return spin;
}

void ValueDialog::set_single(int value) {
    if (first_) first_->setValue(value);
}

// The upper limit is the first field, so the arguments cross over here.
void ValueDialog::set_pair(int lower, int upper) {
    if (first_) first_->setValue(upper);
    if (second_) second_->setValue(lower);
}

ToolValues ValueDialog::values() const {
    ToolValues v;
    switch (tool_) {
    case ValueTool::shift:
        v.amount = first_->value();
        break;
    case ValueTool::scale:
        v.percent = first_->value();
        break;
    case ValueTool::limit:
        v.upper = first_->value();
        v.lower = second_->value();
        break;
    case ValueTool::none:
        v.amount = 60 * first_->value() + second_->value();
        break;
    }
    return v;
}

bool ValueDialog::press_ok() {
    const ToolValues v = values();
    // FIT has no value bounds to check, only that the total time is above zero.
    Msg m = tool_ == ValueTool::none ? (v.amount <= 0 ? Msg::cant_fit_tempo : Msg::none)
                                     : check_values(kind_, tool_, v, tempo_low_, tempo_high_);
    if (m == Msg::none) m = apply_(v);
    if (m != Msg::none) {
        report_(m);
        return false;
    }
    accept();
    return true;
}

} // namespace virella::graph

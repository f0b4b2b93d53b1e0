/*
 * Lets the user edit the identifier and arrow of a caller-owned record. Construction builds the
 * widgets and then loads the record into them; OK writes the choices back and ends with 1, Cancel
 * ends with 0. Text and number are converted by the caller's two functions, either of which may be
 * null. While open, the dialog publishes the record's address and the checking function as dynamic
 * properties, and both ways of closing remove them.
 */
#include "style_dialog.h"

#include "spinctl/incbutton.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstring>

namespace spinctl {
namespace {

// Limits the edit field and sizes both text buffers, which add one byte for the NUL.
constexpr int id_text_max = 20;
// While the dialog is open it carries the record and the editor's text-to-identifier function.
constexpr const char* record_property = "hLibData";
// The function pointer is published as two 32-bit halves, high and low.
constexpr const char* id_fn_hi_property = "lpfnIdFnHi";
constexpr const char* id_fn_lo_property = "lpfnIdFnLo";

} // namespace

StyleDialog::StyleDialog(QWidget* owner, ControlStyle* record, TextToId text_to_id,
                         IdToText id_to_text)
    : QDialog(owner), record_(record), text_to_id_(text_to_id), id_to_text_(id_to_text) {
    setObjectName("SpinctlStyle");
    setWindowTitle("Inc. Button Control Style...");
    // build() must come first: load() fills the widgets it creates and relies on its textChanged
    // connection to enable OK.
    build();
    load();
}

void StyleDialog::build() {
    id_edit_ = new QLineEdit(this);
    id_edit_->setObjectName("edit 100");
    id_edit_->setMaxLength(id_text_max);
    auto* label = new QLabel("&ID Value:", this);
    label->setBuddy(id_edit_);

    auto* styles = new QGroupBox("Styles", this);
    up_ = new QRadioButton("Up Arrow", styles);
    up_->setObjectName("button 101");
    down_ = new QRadioButton("Down Arrow", styles);
    down_->setObjectName("button 102");
    auto* pair = new QButtonGroup(this);
    pair->addButton(up_);
    pair->addButton(down_);
    auto* style_rows = new QVBoxLayout(styles);
    style_rows->addWidget(up_);
    style_rows->addWidget(down_);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok_->setObjectName("button 1");
    ok_->setDefault(true);
    auto* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("button 2");
    connect(buttons, &QDialogButtonBox::accepted, this, &StyleDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &StyleDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(label, id_edit_);
    auto* rows = new QVBoxLayout(this);
    rows->addLayout(form);
    rows->addWidget(styles);
    rows->addWidget(buttons);

    // OK starts disabled and follows the field, so an empty identifier cannot be confirmed with
    // it. Loading a non-empty text enables it through this connection.
    ok_->setEnabled(false);
    connect(id_edit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { ok_->setEnabled(!text.isEmpty()); });
}

void StyleDialog::load() {
    setProperty(record_property, QVariant::fromValue(quintptr(record_)));
    ((record_->style & 0xFFFF) == 0 ? up_ : down_)->setChecked(true);
    if (id_to_text_) {
        char text[id_text_max + 1] = {};
        id_to_text_(record_->id, text, sizeof text);
        // Ends the text even if the caller's function filled the whole buffer without a NUL.
        text[id_text_max] = '\0';
        id_edit_->setText(QString::fromLatin1(text));
    } else {
        id_edit_->setEnabled(false);
    }
    // Written on loading, not on OK, so the record carries the class name even after Cancel.
    // Clearing the field first and copying one byte less keeps it terminated.
    std::memset(record_->class_name, 0, sizeof record_->class_name);
    std::strncpy(record_->class_name, "IncButton", sizeof record_->class_name - 1);
    // Widened to 64 bits first, because shifting a 32-bit value by 32 would be undefined. An
    // address of 0x7F123456789A is split into 0x7F12 and 0x3456789A.
    const auto fn = quint64(reinterpret_cast<quintptr>(text_to_id_));
    setProperty(id_fn_hi_property, QVariant::fromValue(quint32(fn >> 32)));
    setProperty(id_fn_lo_property, QVariant::fromValue(quint32(fn)));
}

void StyleDialog::accept() {
    if (text_to_id_) {
        char text[id_text_max + 1] = {};
        // Cut to 20 bytes so that the copy fits and the buffer's last zero stays as the
        // terminator.
        const QByteArray typed = id_edit_->text().toLatin1().left(id_text_max);
        std::memcpy(text, typed.constData(), size_t(typed.size()));
        const uint32_t result = text_to_id_(text);
        // Tested before the record is touched, so refused text changes neither identifier nor
        // style. An accepted 0x00640001 stores identifier 100.
        if ((result & 0xFFFF) == 0) return; // the editor refused the text: stay open
        record_->id = uint16_t(result >> 16);
    }
    // The chosen arrow is kept even when the editor gave no function to check identifiers.
    record_->style = (record_->style & 0xFFFF0000u) | (down_->isChecked() ? IB_DOWN : IB_UP);
    drop_properties();
    // INCBUTTONSTYLE compares the result of exec() with exactly this 1.
    done(1);
}

// Overridden because Escape and closing the window also arrive here, and the properties must go
// then too. The record's identifier and style stay as they were.
void StyleDialog::reject() {
    drop_properties();
    done(0);
}

// Setting a dynamic property to an invalid QVariant removes it from the object, so no pointer to
// the record remains readable once the dialog has ended.
void StyleDialog::drop_properties() {
    for (const char* name : {record_property, id_fn_hi_property, id_fn_lo_property})
        setProperty(name, QVariant());
}

} // namespace spinctl

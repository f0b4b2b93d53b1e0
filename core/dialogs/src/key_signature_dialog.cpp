/*
 * Lets the user pick a key from a list whose row numbers are the key numbers. The wrapper function
 * runs the dialog modally and turns its outcome into an optional key.
 */
#include "dialogs/key_signature_dialog.h"

#include "notes/note_names.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace virella {

KeySignatureDialog::KeySignatureDialog(int key, QWidget* parent) : QDialog(parent) {
    setObjectName("KEYSELECT");
    setWindowTitle("Key");
    auto* column = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("list 101");
    // Adding the names in key order is what lets chosen() return the row as the key. The length is
    // passed along because a string_view need not end in a terminator.
    for (int k = 0; k < kKeyCount; ++k) {
        const std::string_view n = key_name(k);
        list_->addItem(QString::fromLatin1(n.data(), qsizetype(n.size())));
    }
    // A key outside 0 to kKeyCount - 1 selects the first row.
    list_->setCurrentRow(key >= 0 && key < kKeyCount ? key : 0);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    column->addWidget(list_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName("button 1");
    box->button(QDialogButtonBox::Cancel)->setObjectName("button 2");
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(box);
}

int KeySignatureDialog::chosen() const {
    return list_->currentRow();
}

// Gives no value on cancel, and also when no row is current, since currentRow() is then -1.
std::optional<int> run_key_signature_dialog(QWidget* parent, int key) {
    KeySignatureDialog d(key, parent);
    if (d.exec() != QDialog::Accepted || d.chosen() < 0) return std::nullopt;
    return d.chosen();
}

} // namespace virella

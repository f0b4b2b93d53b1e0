/*
 * Finds a dialog's controls by object name, such as "edit 5" for id 5, and works them with
 * simulated clicks and keys.
 */
#include "modal_script.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace virella::test {

void click_button(QDialog& d, int id) {
    auto* b = d.findChild<QAbstractButton*>(QStringLiteral("button %1").arg(id));
    // A missing button 2 rejects the dialog; other missing ids do nothing.
    if (b)
        QTest::mouseClick(b, Qt::LeftButton);
    else if (id == 2)
        d.reject();
}

void set_edit(QDialog& d, int id, const QString& text) {
    if (auto* e = d.findChild<QLineEdit*>(QStringLiteral("edit %1").arg(id))) {
        e->selectAll();
        e->setFocus();
        QTest::keyClicks(e, text);
        // Empty text types no keys and leaves the old text selected, so it is cleared here.
        if (e->text() != text) e->setText(text);
    }
}

void set_checked(QDialog& d, const QString& object_name, bool on) {
    auto* b = d.findChild<QAbstractButton*>(object_name);
    if (b && b->isChecked() != on) QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace virella::test

/*
 * Turns message numbers into text and shows them in a message box. Dialogs talk to the
 * MessagePresenter interface, and QtMessagePresenter implements it by translating buttons, icon
 * and answer to and from QMessageBox.
 */
#include "dialogs/message_presenter.h"

#include "model/messages.h"

#include <QMessageBox>

namespace virella {

// Two dialog message numbers get their text here; any other number is taken to be a Msg value and
// looked up in the shared message texts.
QString dialog_message_text(int number) {
    switch (number) {
    case msg_out_of_range:
        return QString::fromLatin1(message_text(Msg::out_of_range));
    case msg_invalid_entry:
        return QStringLiteral("Invalid Entry.");
    }
    return QString::fromLatin1(message_text(Msg(number)));
}

int report_message(MessagePresenter& presenter, QWidget* owner, int number) {
    return presenter.show(owner, dialog_message_text(number), QString::fromLatin1(kMessageTitle),
                          MessageButtons::ok, MessageIcon::none);
}

static QMessageBox::StandardButtons standard_buttons(MessageButtons b) {
    switch (b) {
    case MessageButtons::ok:
        return QMessageBox::Ok;
    case MessageButtons::ok_cancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::yes_no:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::yes_no_cancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    // Reached only for a value outside the enumeration; the box then still has a button to close
    // it.
    return QMessageBox::Ok;
}

static QMessageBox::Icon box_icon(MessageIcon i) {
    switch (i) {
    case MessageIcon::none:
        return QMessageBox::NoIcon;
    case MessageIcon::information:
        return QMessageBox::Information;
    case MessageIcon::question:
        return QMessageBox::Question;
    case MessageIcon::exclamation:
        return QMessageBox::Warning;
    case MessageIcon::stop:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

int QtMessagePresenter::show(QWidget* owner, const QString& text, const QString& title,
                             MessageButtons buttons, MessageIcon icon) {
    QMessageBox box(box_icon(icon), title, text, standard_buttons(buttons), owner);
    // exec() returns the standard button that ended the box. A box with a Cancel button reports
    // Cancel on Escape, and one with only OK reports OK, so both fit these cases.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return answer_yes;
    case QMessageBox::No:
        return answer_no;
    case QMessageBox::Cancel:
        return answer_cancel;
    default:
        return answer_ok;
    }
}

} // namespace virella

// Message boxes of the dialogs and the shell, through an interface so that tests answer them
// without a modal loop. Answers are the box's button identifiers.
#pragma once
#include <QString>

class QWidget;

namespace virella {

enum class MessageButtons { ok, ok_cancel, yes_no, yes_no_cancel };
enum class MessageIcon { none, information, question, exclamation, stop };
enum MessageAnswer : int { answer_ok = 1, answer_cancel = 2, answer_yes = 6, answer_no = 7 };

// The title of the program's own message boxes.
inline constexpr const char* kMessageTitle = "Virella";

// String-table messages the dialogs report.
enum DialogMessage : int { msg_out_of_range = 17, msg_invalid_entry = 23 };
QString dialog_message_text(int number);

class MessagePresenter {
  public:
    virtual ~MessagePresenter() = default;
    virtual int show(QWidget* owner, const QString& text, const QString& title,
                     MessageButtons buttons, MessageIcon icon) = 0;
};

// Message boxes on the screen (QMessageBox, modal to the owner).
class QtMessagePresenter : public MessagePresenter {
  public:
    int show(QWidget* owner, const QString& text, const QString& title, MessageButtons buttons,
             MessageIcon icon) override;
};

// Message n of the string table in a box titled "Virella" with an OK button.
int report_message(MessagePresenter& presenter, QWidget* owner, int number);

} // namespace virella

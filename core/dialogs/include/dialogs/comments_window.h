// The comments window (class "NotepadClass", caption "Comments"): a pop-up owned by the frame,
// half the screen wide and high at a quarter of it from the top left, filled by a multi-line
// edit holding the song's comment text. Closing it after an edit asks "Save Changes?"; Yes
// hands the text, at most 1023 characters, to the program, which keeps it in the song and
// marks the song changed so that it is not lost at exit.
#pragma once
#include "dialogs/message_presenter.h"

#include <QWidget>
#include <functional>

class QPlainTextEdit;

namespace virella {

inline constexpr int kMaxCommentChars = 1023;

class CommentsWindow : public QWidget {
    Q_OBJECT
  public:
    using Keep = std::function<void(const QByteArray& text)>;
    CommentsWindow(const QByteArray& text, MessagePresenter& presenter, Keep keep, QWidget* owner);

    QPlainTextEdit* edit() const { return edit_; }
    bool edited() const { return edited_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QPlainTextEdit* edit_ = nullptr;
    MessagePresenter& presenter_;
    Keep keep_;
    bool edited_ = false;
};

} // namespace virella

/*
 * Edits one text in a window of its own and hands it back only at closing. Typing sets edited_,
 * and closeEvent() then asks whether to save; Yes passes the text to the keep_ callback, while an
 * unedited window closes without a question.
 */
#include "dialogs/comments_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace virella {

CommentsWindow::CommentsWindow(const QByteArray& text, MessagePresenter& presenter, Keep keep,
                               QWidget* owner)
    : QWidget(owner, Qt::Window), presenter_(presenter), keep_(std::move(keep)) {
    setObjectName("NotepadClass");
    setWindowTitle("Comments");
    setAttribute(Qt::WA_DeleteOnClose);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    setGeometry(s.x() + s.width() / 4, s.y() + s.height() / 4, s.width() / 2, s.height() / 2);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName("edit 1");
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setPlainText(QString::fromLatin1(text));
    column->addWidget(edit_);
    // Connected after setPlainText(), whose own textChanged would otherwise mark a freshly opened
    // window as edited.
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] { edited_ = true; });
    edit_->setFocus();
}

void CommentsWindow::closeEvent(QCloseEvent* event) {
    if (edited_) {
        const int answer = presenter_.show(this, "Save Changes?", kMessageTitle,
                                           MessageButtons::yes_no, MessageIcon::question);
        // Latin-1 gives one byte per QChar, so the cut at kMaxCommentChars counts bytes as well.
        if (answer == answer_yes) keep_(edit_->toPlainText().toLatin1().left(kMaxCommentChars));
        edited_ = false;
    }
    event->accept();
}

} // namespace virella

// The "EDITBOOKMARKS" dialog ("Edit Book Marks"): the song's bookmarks as a two-column list
// "Position" / "&Name", and "&Add", "&Edit", "&Delete", "&Goto" and "OK". Each change goes to
// the song at once; the list stays in time order. "EDITBOOKMARK" ("Edit Bookmark") is the
// table-driven dialog of one bookmark.
#pragma once
#include "song_editor_host.h"

#include <QDialog>

class QListWidget;

namespace virella {

class EditBookmarksDialog : public QDialog {
    Q_OBJECT
  public:
    enum : int { id_list = 101, id_add = 102, id_edit = 103, id_delete = 104, id_goto = 105 };

    EditBookmarksDialog(SongEditorHost& host, QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }

  public slots:
    void add_pressed();
    void edit_pressed();
    void delete_pressed();
    void goto_pressed();

  private:
    const Song& song() const { return host_.document().song(); }
    void fill(int select);
    int selected() const;
    bool change(const std::function<bool(Song&)>& edit);

    SongEditorHost& host_;
    QListWidget* list_ = nullptr;
};

// Runs EDITBOOKMARKS modally; every window is refreshed after it closed.
void run_bookmarks_dialog(SongEditorHost& host, QWidget* owner);

// The table-driven EDITBOOKMARK: "&Name:" (at most 20 characters) and "&Position:" as bar,
// beat and tick. Nothing on Cancel.
std::optional<BookmarkChoice> run_edit_bookmark_dialog(const Song& song,
                                                       const BookmarkChoice& initial,
                                                       MessagePresenter& presenter,
                                                       QWidget* parent);

class QtBookmarkDialogs : public BookmarkDialogs {
  public:
    explicit QtBookmarkDialogs(MessagePresenter& presenter) : presenter_(presenter) {}
    std::optional<BookmarkChoice> edit_bookmark(QWidget* owner, const Song& song,
                                                const BookmarkChoice& initial) override {
        return run_edit_bookmark_dialog(song, initial, presenter_, owner);
    }

  private:
    MessagePresenter& presenter_;
};

} // namespace virella

/*
 * Lets the user manage the song's bookmarks in a list, and edit one bookmark's name and position
 * in a second dialog. The list dialog reads the song directly but changes it only through
 * change(), which hands the edit to the document. List rows follow the order of the song's
 * bookmarks, so after a change the list is filled again and the row is chosen from the index the
 * edit reported. The second dialog never touches the song: it returns the choice, or nothing when
 * cancelled.
 */
#include "bookmarks_dialog.h"

#include "dialogs/list_dialog.h"
#include "dialogs/table_dialog.h"
#include "region_dialogs/bbt_fields.h"
#include "song_editor/bookmarks.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>

#include <cstring>

namespace virella {

using namespace song_editor;

namespace {
constexpr int kTabStop = 46;                                   // dialog units
enum EditBookmarkId : int16_t { id_name = 101, id_bar = 102 }; // beat 103, tick 104
} // namespace

EditBookmarksDialog::EditBookmarksDialog(SongEditorHost& host, QWidget* parent)
    : QDialog(parent), host_(host) {
    setObjectName("EDITBOOKMARKS");
    setWindowTitle("Edit Book Marks");
    setFont(QFont("Helv", 8));
    auto* grid = new QGridLayout(this);
    list_ = tab_stop_list(*this, id_list, kTabStop, QString(21, QLatin1Char('M')));
    auto* name = new QLabel("&Name", this);
    // The list is the label's buddy, so the mnemonic Alt+N moves the focus to it.
    name->setBuddy(list_);
    grid->addLayout(list_headings(*list_, kTabStop, new QLabel("Position", this), name), 0, 0);
    grid->addWidget(list_, 1, 0);
    auto* buttons = list_buttons(*this, {{id_add, "&Add", [this] { add_pressed(); }},
                                         {id_edit, "&Edit", [this] { edit_pressed(); }},
                                         {id_delete, "&Delete", [this] { delete_pressed(); }},
                                         {id_goto, "&Goto", [this] { goto_pressed(); }}});
    grid->addLayout(buttons, 1, 1);
    fill(-1);
}

// Selects the given row after rebuilding; -1 or an index past the end sets no current row.
void EditBookmarksDialog::fill(int select) {
    list_->clear();
    for (int i = 0; i < song().bookmark_count; ++i)
        list_->addItem(QString::fromLatin1(bookmark_line(song(), song().bookmarks[size_t(i)])));
    if (select >= 0 && select < list_->count()) list_->setCurrentRow(select);
}

// The list may have a current row that is not selected; that counts as no selection, so the
// buttons act only on a highlighted line.
int EditBookmarksDialog::selected() const {
    const int i = list_->currentRow();
    if (i < 0 || i >= song().bookmark_count || !list_->currentItem()->isSelected()) return -1;
    return i;
}

// Bookmarks are not undone; the song is marked changed and the windows redraw at the close.
bool EditBookmarksDialog::change(const std::function<bool(Song&)>& edit) {
    SongChange c;
    c.touches = 0;
    return host_.document().apply(c, edit);
}

void EditBookmarksDialog::add_pressed() {
    // Tested before the dialog opens, so that nobody fills in a bookmark that cannot be added.
    if (song().bookmark_count >= kMaxBookmarks) {
        host_.beep();
        return;
    }
    const auto choice =
        host_.dialogs().edit_bookmark(this, song(), BookmarkChoice{{}, song().song_position});
    if (!choice) return;
    // Stays -1 unless the edit succeeds, in which case fill() selects nothing.
    int at = -1;
    change(
        [&](Song& s) { return add_bookmark(s, make_bookmark(choice->name, choice->time), &at); });
    fill(at);
}

void EditBookmarksDialog::edit_pressed() {
    const int i = selected();
    if (i < 0) {
        host_.beep();
        return;
    }
    // A reference into the song's array, read only to fill the dialog: the replacement below
    // shifts the entries, so b must not be used after it.
    const Bookmark& b = song().bookmarks[size_t(i)];
    const auto choice =
        host_.dialogs().edit_bookmark(this, song(), BookmarkChoice{bookmark_name(b), b.time});
    if (!choice) return;
    int at = -1;
    change([&](Song& s) {
        return replace_bookmark(s, i, make_bookmark(choice->name, choice->time), &at);
    });
    // A new time can move the bookmark to another row, so the selection follows the reported
    // index, not i.
    fill(at);
}

void EditBookmarksDialog::delete_pressed() {
    const int i = selected();
    if (i < 0) {
        host_.beep();
        return;
    }
    change([&](Song& s) { return remove_bookmark(s, i); });
    // The next bookmark moves up into row i and is selected. Deleting row 4 of five selects row 3,
    // now the last; deleting the only one gives -1, no selection.
    fill(std::min(i, song().bookmark_count - 1));
}

void EditBookmarksDialog::goto_pressed() {
    const int i = selected();
    if (i < 0) {
        host_.beep();
        return;
    }
    // During playback the position is not changed and the dialog stays open.
    if (host_.playing()) {
        host_.beep();
        return;
    }
    // The time must be read before accept() ends the dialog; the selection still belongs to the
    // list at this point.
    host_.set_position(song().bookmarks[size_t(i)].time);
    accept();
}

void run_bookmarks_dialog(SongEditorHost& host, QWidget* owner) {
    EditBookmarksDialog dialog(host, owner);
    dialog.exec();
    host.document().redraw_all(false);
}

std::optional<BookmarkChoice> run_edit_bookmark_dialog(const Song& song,
                                                       const BookmarkChoice& initial,
                                                       MessagePresenter& presenter,
                                                       QWidget* parent) {
    // One byte more than the longest name and zeroed, so the text stays terminated after a longer
    // name is cut to 20 characters.
    char name[kNameLength + 1] = {};
    std::memcpy(name, initial.name.data(), std::min<size_t>(initial.name.size(), kNameLength));
    // Kept unchanged beside the copy the table edits, so that the two can be compared after the
    // dialog.
    const region_dialogs::BbtFields shown = region_dialogs::bbt_fields_of(song, initial.time);
    region_dialogs::BbtFields fields = shown;
    DialogTable table("EDITBOOKMARK", "Edit Bookmark");
    table.text(id_name, name, kNameLength, "&Name:");
    region_dialogs::add_bbt_fields(table, id_bar, fields, song, "&Position:");
    if (run_table_dialog(table, presenter, parent) != result_ok) return std::nullopt;
    BookmarkChoice out;
    out.name.assign(name, strnlen(name, kNameLength));
    // A time the fields cannot show is kept when they were left as shown.
    out.time = fields == shown ? initial.time : region_dialogs::ticks_of(song, fields);
    return out;
}

} // namespace virella

// What the song editor asks of the program around it: the song document, the regions and the
// event filter, the manager's clock, the song position sent on to the manager, the other views,
// the transport keys and the dialogs, so that a test can answer the dialogs itself.
#pragma once
#include "document/song_document.h"
#include "editing/edit_state.h"
#include "model/messages.h"

#include <QString>
#include <optional>
#include <string>

class QKeyEvent;
class QWidget;

namespace virella {

class MessagePresenter;

// The EDITBOOKMARK dialog: a name (at most 20 characters) and a position.
struct BookmarkChoice {
    std::string name;
    uint32_t time = 0;
};

class BookmarkDialogs {
  public:
    virtual ~BookmarkDialogs() = default;
    virtual std::optional<BookmarkChoice> edit_bookmark(QWidget* owner, const Song& song,
                                                        const BookmarkChoice& initial) = 0;
};

class SongEditorHost {
  public:
    virtual ~SongEditorHost() = default;
    virtual SongDocument& document() = 0;
    virtual editing::EditState& edit_state() = 0;
    virtual MessagePresenter& presenter() = 0;
    virtual bool playing() = 0;
    // A new song position: the engine and the manager take it, the transport shows it.
    virtual void set_position(uint32_t ticks) = 0;
    virtual void rewind() = 0;
    // After the selection changed: the manager's inputs follow the current track.
    virtual void selection_changed() = 0;
    // After the regions changed: every window redraws.
    virtual void regions_changed() = 0;
    virtual void command(uint16_t id) = 0;
    virtual bool command_enabled(uint16_t id) = 0;
    virtual void help(int context) = 0;
    virtual bool transport_key(QKeyEvent& event) = 0;
    virtual void beep() = 0;
    virtual void report(Msg message) = 0;
    virtual BookmarkDialogs& bookmark_dialogs() = 0;

    // The bookmark dialog to use: a test's own when it set one.
    BookmarkDialogs& dialogs() { return override_ ? *override_ : bookmark_dialogs(); }
    void set_dialogs(BookmarkDialogs* dialogs) { override_ = dialogs; }

  private:
    BookmarkDialogs* override_ = nullptr;
};

} // namespace virella

// The Edit menu's commands Cut, Copy, Paste, Clear, Delete, the regions and the event filter.
#include "editing/clipboard.h"
#include "editing/scope.h"
#include "frame.h"
#include "frame_tracks.h"
#include "region_dialogs/event_filter_dialog.h"
#include "region_dialogs/paste_dialog.h"
#include "region_dialogs/regions_dialog.h"

#include <memory>

namespace virella {

namespace {
// The refusals after which the edit changed nothing.
bool changed_anything(Msg msg) {
    return msg != Msg::nothing_to_paste && msg != Msg::cant_delete_hole && msg != Msg::out_of_range;
}
} // namespace

void Frame::add_region_handlers() {
    auto& h = handlers_;
    // One edit of the selected tracks (or of the given ones) as an undoable command under the
    // busy cursor; its message, if any, is shown afterwards.
    auto edit_tracks = [this](const char* label, std::vector<int> tracks,
                              const std::function<Msg(Song&)>& edit) {
        SongChange c;
        c.touches = touch_events;
        c.tracks = std::move(tracks);
        c.label = label;
        c.restructures = true;
        Msg msg = Msg::none;
        begin_busy();
        document_.apply(c, [&](Song& s) {
            msg = edit(s);
            return changed_anything(msg);
        });
        end_busy();
        if (msg != Msg::none) report(int(msg));
    };
    auto selected = [this] { return editing::selected_tracks(document_.song()); };
    auto regions_changed = [this] { document_.redraw_all(true); };

    h[201] = [this, edit_tracks, selected] {
        edit_tracks("Cut", selected(), [this](Song& s) {
            return editing::cut_events(s, edit_.scope(), edit_.clipboard);
        });
    };
    h[202] = [this] {
        begin_busy();
        const Msg msg = editing::copy_events(document_.song(), edit_.scope(), edit_.clipboard);
        end_busy();
        if (msg != Msg::none) report(int(msg));
    };
    h[204] = [this, edit_tracks, selected] {
        edit_tracks("Clear", selected(),
                    [this](Song& s) { return editing::clear_events(s, edit_.scope()); });
    };
    h[215] = [this, edit_tracks, selected] {
        // Refused before anything is recorded, so that Undo still undoes the edit before.
        if (edit_.regions.count > 1) {
            report(int(Msg::cant_delete_hole));
            return;
        }
        edit_tracks("Delete", selected(),
                    [this](Song& s) { return editing::delete_events(s, edit_.scope()); });
    };
    // "Merge" is kept from one paste to the next.
    auto paste = std::make_shared<editing::PasteParams>();
    h[203] = [this, edit_tracks, selected, paste] {
        if (selected().empty()) return;
        if (!region_dialogs::run_paste_dialog(document_.song(), *paste, deps_.presenter, this))
            return;
        if (edit_.clipboard.empty()) {
            report(int(Msg::nothing_to_paste));
            return;
        }
        edit_tracks(
            "Paste", editing::paste_destinations(document_.song(), edit_.clipboard),
            [this, paste](Song& s) { return editing::paste_events(s, edit_.clipboard, *paste); });
    };
    h[703] = [this, regions_changed] {
        region_dialogs::RegionsDialog dialog(
            {document_.song(), edit_.regions, deps_.presenter, [this] { beep(); }, regions_changed},
            this);
        dialog.exec();
        regions_changed();
    };
    h[704] = [this, regions_changed] {
        edit_.regions.clear();
        edit_.regions.add(0, document_.song().song_position);
        regions_changed();
    };
    h[705] = [this, regions_changed] {
        edit_.regions.clear();
        edit_.regions.add(document_.song().song_position, editing::kSongEnd);
        regions_changed();
    };
    h[706] = [this, regions_changed] {
        edit_.regions.clear();
        regions_changed();
    };
    h[205] = [this] {
        region_dialogs::EventFilterDialog dialog(edit_.filter, tracks().note_names(),
                                                 deps_.presenter, this);
        if (dialog.exec() == QDialog::Accepted) edit_.filter = dialog.filter();
    };
}

} // namespace virella

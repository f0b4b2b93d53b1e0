// The "PASTE" dialog ("Paste"): "&Merge" (kept from one paste to the next), "&Repeats:"
// 1..999 (1 at every opening) and "&At:" bar, beat and tick, initially the song position. Bar
// and beat 0 are refused: a paste lands at a real position of the song.
#pragma once
#include "dialogs/message_presenter.h"
#include "editing/clipboard.h"
#include "model/song.h"

class QWidget;

namespace virella::region_dialogs {

enum PasteId : int16_t {
    paste_merge = 101,
    paste_repeats = 102,
    paste_bar = 103, // beat 104, tick 105
};

// Runs the dialog over the song's position; true after OK, with params filled. params.merge
// is shown as it comes in and so keeps the last choice.
bool run_paste_dialog(const Song& song, editing::PasteParams& params, MessagePresenter& presenter,
                      QWidget* parent);

} // namespace virella::region_dialogs

// The "EDIT_REGION" dialog ("Edit Region"): "&From:" and "&To:" as bar, beat and tick.
#pragma once
#include "dialogs/message_presenter.h"
#include "model/song.h"

#include <cstdint>

class QWidget;

namespace virella::region_dialogs {

enum EditRegionId : int16_t {
    region_from_bar = 101, // beat 102, tick 103
    region_to_bar = 104,   // beat 105, tick 106
};

// Shows from and to and, after OK, returns true with them replaced by what was typed. A time
// the fields cannot show (the end of the song) is kept when its fields were left as shown.
bool run_edit_region_dialog(const Song& song, uint32_t& from, uint32_t& to,
                            MessagePresenter& presenter, QWidget* parent);

} // namespace virella::region_dialogs

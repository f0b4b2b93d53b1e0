// Options > Channel Filter (command 610, "CHANFILTER"): which channels recording keeps.
#pragma once
#include "dialogs/options_dialog.h"

namespace virella {

class ChannelFilterDialog : public OptionsDialog {
  public:
    static constexpr int16_t kFirstId = 101; // check boxes 101..116 for channels 1..16

    explicit ChannelFilterDialog(Song& song);
    void load() override;
    void apply() override;

    int16_t channels[16] = {};
};

} // namespace virella

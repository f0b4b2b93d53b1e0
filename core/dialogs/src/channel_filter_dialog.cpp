/*
 * Binds sixteen check boxes to channels, which load() fills from the song's filter as 0 or 1 and
 * apply() writes back, marking the song only if something differs.
 */
#include "dialogs/channel_filter_dialog.h"

#include <string>

namespace virella {

ChannelFilterDialog::ChannelFilterDialog(Song& song)
    : OptionsDialog(song, "CHANFILTER", "Channel Filter") {
    for (int16_t i = 0; i < 16; ++i) {
        const std::string caption = std::to_string(i + 1);
        table_.check(int16_t(kFirstId + i), &channels[i], caption.c_str());
    }
    table_.look().groups.push_back({"Record Channels", kFirstId, int16_t(kFirstId + 15)});
    // Boxes 0 and 8 stay unjoined, so kFirstId + 1..7 and + 9..15 complete two runs of eight.
    for (int16_t i = 1; i < 16; ++i)
        if (i % 8 != 0) table_.look().joins.push_back(int16_t(kFirstId + i));
}

void ChannelFilterDialog::load() {
    for (int i = 0; i < 16; ++i) channels[i] = song_.songinfo.chan_filter[i] ? 1 : 0;
}

void ChannelFilterDialog::apply() {
    const SongInfo before = song_.songinfo;
    for (int i = 0; i < 16; ++i) song_.songinfo.chan_filter[i] = uint16_t(channels[i]);
    mark_if_changed(before);
}

} // namespace virella

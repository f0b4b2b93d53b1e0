/*
 * Edits the song's playback, transport and punch settings, showing each tick position as bar, beat
 * and tick fields. The constructor binds the variables to table entries, load() fills them and
 * sets the beat and tick limits, and apply() rewrites the settings from them. Both conversions use
 * the song's meter map and resolution, so a change to either between load() and apply() would turn
 * the same fields into other ticks.
 */
#include "dialogs/controls_dialog.h"

#include "timefmt/timefmt.h"

#include <algorithm>

namespace virella {

namespace {
// Bar, beat and tick fields of the start, stop, punch-in and punch-out times.
constexpr int16_t kTimeIds[4][3] = {
    {124, 125, 126}, {127, 128, 129}, {108, 109, 116}, {113, 114, 115}};
} // namespace

ControlsDialog::ControlsDialog(Song& song) : OptionsDialog(song, "CONTROLS", "Controls") {
    table_.check(105, &chase, "&Chase Controllers");
    table_.check(106, &zero, "&Zero Continous Controllers");
    table_.check(580, &programs, "Send &Program Changes");
    table_.check(581, &volume, "Send &Volume");
    table_.check(582, &pan, "Send P&an");
    table_.check(117, &start_enable, "&Start Time:");
    add_time(124, 125, 126, start);
    table_.check(118, &stop_enable, "S&top Time:");
    add_time(127, 128, 129, stop);
    table_.check(119, &auto_rewind, "Auto &Rewind");
    table_.check(107, &punch_enable, "&Enable");
    add_time(108, 109, 116, punch_in);
    add_time(113, 114, 115, punch_out);
    DialogLook& look = table_.look();
    look.captions.emplace_back(108, "&In Time:");
    look.captions.emplace_back(113, "&Out Time:");
    look.groups.push_back({"Pre-Playback Options", 105, 582});
    look.groups.push_back({"Transport Options", 117, 119});
    look.groups.push_back({"Punch In/Out", 107, 115});
    for (const auto& ids : kTimeIds) {
        // Bars 124 and 127 are joined to the check boxes added just before them; 108 and 113 have
        // captions of their own and stay unjoined.
        if (ids[0] != 108 && ids[0] != 113) look.joins.push_back(ids[0]);
        look.joins.push_back(ids[1]);
        look.joins.push_back(ids[2]);
    }
}

void ControlsDialog::add_time(int16_t bar_id, int16_t beat_id, int16_t tick_id, BbtFields& f) {
    table_.integer(bar_id, &f.bar, 1, 999, 3);
    table_.integer(beat_id, &f.beat, 1, 32, 2);
    table_.integer(tick_id, &f.tick, 0, 119, 4);
}

void ControlsDialog::show_time(BbtFields& f, uint32_t ticks) const {
    const Bbt p = ticks_to_bbt(song_.metermap, song_.songinfo.resolution, ticks);
    // Capped before narrowing: a bar of 40000 would wrap to -25536 as int16_t, but here becomes
    // 32767.
    f.bar = int16_t(std::min<uint32_t>(p.bar, 0x7FFF));
    f.beat = int16_t(std::min<uint32_t>(p.beat, 0x7FFF));
    f.tick = int16_t(std::min<uint32_t>(p.tick, 0x7FFF));
}

// Needs non-negative fields, since -1 would become 4294967295 as uint32_t; the minimums in
// add_time() are 1, 1 and 0.
uint32_t ControlsDialog::ticks_of(const BbtFields& f) const {
    return bbt_to_ticks(song_.metermap, song_.songinfo.resolution,
                        Bbt{uint32_t(f.bar), uint32_t(f.beat), uint32_t(f.tick)});
}

void ControlsDialog::load() {
    const SongInfo& si = song_.songinfo;
    chase = si.chase_controllers ? 1 : 0;
    zero = si.zero_controllers ? 1 : 0;
    programs = si.send_programs ? 1 : 0;
    volume = si.send_volume ? 1 : 0;
    pan = si.send_pan ? 1 : 0;
    start_enable = si.start_enable ? 1 : 0;
    stop_enable = si.stop_enable ? 1 : 0;
    auto_rewind = si.auto_rewind ? 1 : 0;
    punch_enable = si.punch_enable ? 1 : 0;
    show_time(start, si.start_time);
    show_time(stop, si.stop_time);
    // The punch fields start from region_, not from the stored punch_in and punch_out; without a
    // region both show tick 0.
    show_time(punch_in, region_ ? region_->start : 0);
    show_time(punch_out, region_ ? region_->end : 0);
    // Beat and tick fields run within the song's first meter.
    const BbtLimits limits = bbt_limits(si.meter_beats, si.meter_unit, si.resolution);
    for (const auto& ids : kTimeIds) {
        // entry() is dereferenced unchecked, so the constructor must have added every id in
        // kTimeIds.
        table_.entry(ids[1])->maximum = limits.beat.maximum;
        table_.entry(ids[2])->maximum = limits.tick.maximum;
    }
}

void ControlsDialog::apply() {
    // Copied before the first write, because mark_if_changed() compares with the old settings.
    const SongInfo before = song_.songinfo;
    SongInfo& si = song_.songinfo;
    si.chase_controllers = uint16_t(chase);
    si.zero_controllers = uint16_t(zero);
    si.send_programs = uint16_t(programs);
    si.send_volume = uint16_t(volume);
    si.send_pan = uint16_t(pan);
    si.punch_enable = uint16_t(punch_enable);
    si.punch_in = ticks_of(punch_in);
    si.punch_out = ticks_of(punch_out);
    si.start_enable = uint16_t(start_enable);
    si.auto_rewind = uint16_t(auto_rewind);
    si.stop_enable = uint16_t(stop_enable);
    si.start_time = ticks_of(start);
    si.stop_time = ticks_of(stop);
    mark_if_changed(before);
}

} // namespace virella

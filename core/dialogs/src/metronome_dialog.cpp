/*
 * Edits the metronome and lead-in options. OptionsDialog calls load() before the controls are
 * built and apply() after an accepted run; both work on the fields bound in the constructor. Some
 * settings are read from the manager instead of the song, and apply() writes those to both.
 */
#include "dialogs/metronome_dialog.h"

#include <midiplx/types.h>

#include <algorithm>

namespace virella {

MetronomeDialog::MetronomeDialog(Song& song, ManagerSettings& manager)
    : OptionsDialog(song, "METRONOME", "Metronome"), manager_(manager) {
    table_.check(id_accent, &accent, "&Accent");
    table_.check(id_record, &metro_record, "&Record");
    table_.check(id_play, &metro_play, "&Playback");
    table_.radio(id_midi, &sound, id_midi, id_speaker, "&MIDI");
    table_.radio(id_speaker, &sound, id_midi, id_speaker, "PC &Speaker");
    // Two characters: the field takes 0..99.
    table_.integer(id_beats, &leadin_beats, 0, 99, 2, "&Beats:");
    table_.spin(id_beats_up, id_beats_down);
    table_.check(id_leadin_record, &leadin_record, "Record");
    table_.check(id_leadin_play, &leadin_play, "Playback");
    DialogLook& look = table_.look();
    // Groups are given by first and last id and rely on the entries between them having been added
    // in that order.
    look.groups.push_back({"Metronome", id_accent, id_speaker});
    look.groups.push_back({"Lead-in", id_beats, id_leadin_play});
    look.joins = {id_play, id_speaker, id_leadin_play};
}

void MetronomeDialog::load() {
    const SongInfo& si = song_.songinfo;
    accent = manager_.info(MS_ACCENT) ? 1 : 0;
    metro_record = si.metro_record ? 1 : 0;
    metro_play = si.metro_play ? 1 : 0;
    // The manager counts devices from 1 and the radio index from 0: 1 gives MIDI, 2 gives the
    // speaker. The clamp keeps one button checked for any other value.
    sound = int16_t(std::clamp<int32_t>(manager_.info(MS_METRODEVICE) - 1, 0, 1));
    leadin_beats = int16_t(std::clamp<int32_t>(manager_.info(MS_COUNTINBEATS), -32768, 32767));
    leadin_record = si.leadin_record ? 1 : 0;
    leadin_play = si.leadin_play ? 1 : 0;
}

void MetronomeDialog::apply() {
    // The copy must precede the first write, since mark_if_changed compares against it at the end.
    const SongInfo before = song_.songinfo;
    SongInfo& si = song_.songinfo;
    si.metro_accent = uint16_t(accent);
    si.metro_record = uint16_t(metro_record);
    si.metro_play = uint16_t(metro_play);
    // Undoes the offset taken off in load().
    si.metro_sound = uint16_t(sound + 1);
    manager_.set_flags(MS_ACCENT, si.metro_accent);
    manager_.set_flags(MS_METRODEVICE, si.metro_sound);
    // While the manager is running, the metronome is switched at once, by the record flag during
    // recording and by the playback flag otherwise. With it stopped, only the stored flags change.
    if (manager_.info(MS_RUNNING) != 0) {
        const bool on = song_.recording ? si.metro_record != 0 : si.metro_play != 0;
        manager_.set_flags(MS_METRONOME, on ? 1 : 0);
    }
    si.leadin_beats = uint16_t(leadin_beats);
    si.leadin_record = uint16_t(leadin_record);
    si.leadin_play = uint16_t(leadin_play);
    manager_.set_flags(MS_COUNTINBEATS, si.leadin_beats);
    mark_if_changed(before);
}

} // namespace virella

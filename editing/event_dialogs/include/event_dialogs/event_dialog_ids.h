// Resource names and control identifiers of the event dialogs. Every control carries "<class>
// <id>" as its object name ("edit 101", "IncButton 120", "check 301", "combo 310", "button 1").
#pragma once
#include <cstdint>

namespace virella {

inline constexpr const char* kNoteDialog = "NOTE";
inline constexpr const char* kChanAftTouchDialog = "CHANAFTTOUCH";
inline constexpr const char* kKeyAftTouchDialog = "KEYAFTTOUCH";
inline constexpr const char* kContChangeDialog = "CONTCHANGE";
inline constexpr const char* kProgChangeDialog = "PROGCHANGE";
inline constexpr const char* kPitchBendDialog = "PITCHBEND";
inline constexpr const char* kEventTypeDialog = "EVENTTYPE";
inline constexpr const char* kEventListFilterDialog = "EVENTLISTFILTER";

// The table-driven event dialogs: the time and the channel first, then the fields of the kind
// (pressure, note, controller, value) from 105. Spin buttons follow their field in pairs, up then
// down, from 120 in the order of the fields that have them.
enum EventControl : int16_t {
    id_time_bar = 101,
    id_time_beat = 102,
    id_time_tick = 103,
    id_channel = 104,
    id_event_field_1 = 105, // pressure, note, controller or value
    id_event_field_2 = 106, // key after touch's pressure, control change's value
    id_event_spin_1 = 120,
};

// The Note dialog, its fields in screen order, which is the order OK checks them in.
enum NoteControl : int16_t {
    id_note_bar = 101,
    id_note_beat = 102,
    id_note_tick = 103,
    id_note_name = 104,
    id_note_velocity = 105,
    id_duration_bars = 106,
    id_duration_beats = 107,
    id_duration_ticks = 108,
    id_note_channel = 109,
    id_note_spin_1 = 120, // up and down of field 101: 120, 121; of 102: 122, 123 ... of 109: 136
    id_whole_note = 201,  // ... 206 the thirty-second note
    id_dotted = 207,
};
inline constexpr int kNoteFields = 9;
inline constexpr int kNoteValues = 6;

// Event Type: one radio button per kind, in the order of EventKind.
inline constexpr int16_t id_event_type_1 = 501;
// Event List Filter: one check box per kind (checked = shown), then the channel list.
inline constexpr int16_t id_filter_kind_1 = 301;
inline constexpr int16_t id_filter_channel = 310;

} // namespace virella

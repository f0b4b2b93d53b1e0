/*
 * Defines the score library's functions with bodies that do no work: each ignores its arguments
 * and at once gives back a fixed result, or nothing. No state is kept, so the order of calls does
 * not matter. Several of the same functions, such as spell and make_staff, have working
 * definitions in other sources of the library, so a program can link only one of the two sets.
 */
#include "score/export.h"
#include "score/geometry.h"
#include "score/glyphs.h"

namespace virella::score {

std::string internal_error_text(const InternalError&) {
    return {};
}
std::string line_error_text(LineError) {
    return {};
}
std::string_view class_name(ClassId) {
    return {};
}
uint32_t value_ticks(NoteValue, uint32_t) {
    return 0;
}
NoteValue duration_value(uint32_t, uint32_t) {
    return {};
}
// -1 stands for no matching type, since 0 is itself a valid type index.
int type_of_ticks(uint32_t, uint32_t) {
    return -1;
}
uint8_t Stem::flag_glyph() const {
    return 0;
}
int Beam::full_lines() const {
    return 1;
}
Spelling spell(uint8_t, uint8_t) {
    return {};
}
int16_t staff_position(StaffKind, int16_t) {
    return 0;
}
uint32_t automatic_resolution(const TrackSource&, uint32_t) {
    return 0;
}
uint16_t measures_that_fit(const TrackSource&, uint32_t, uint32_t, uint32_t) {
    return 0;
}
Line build_line(const TrackSource&, uint32_t, uint16_t, const LineOptions&) {
    return {};
}
Staff make_staff(StaffKind, uint8_t, uint16_t, uint16_t) {
    return {};
}
// Reports no error even for a zero resolution and leaves the staff as it was.
LineError set_measures(Staff&, uint16_t, uint32_t, uint32_t, uint16_t, uint32_t, uint16_t) {
    return LineError::none;
}
void add_note(Staff&, std::span<const Event>, uint32_t, uint32_t, uint16_t) {}
void add_seconds(Staff&) {}
void add_stems(Staff&) {}
LineError add_rests_and_bar_lines(Staff&, uint16_t) {
    return LineError::none;
}
void add_beams(Staff&, uint16_t, uint16_t) {}
int find_note_of_event(const Staff&, uint32_t) {
    return -1;
}
TrackScore build_track_score(const TrackSource&, const LineOptions&) {
    return {};
}
std::vector<TrackScore> build_song_score(const Song&, const LineOptions&) {
    return {};
}
std::string lilypond_text(const std::vector<TrackScore>&, const Song&, const ExportOptions&) {
    return {};
}
std::string musicxml_text(const std::vector<TrackScore>&, const Song&, const ExportOptions&) {
    return {};
}
bool is_lilypond_file_name(std::string_view) {
    return false;
}
bool is_musicxml_file_name(std::string_view) {
    return false;
}
// The string reference is not written, so false comes back with the caller's text unchanged.
bool export_score_file(const Song&, const std::string&, const ExportOptions&, std::string&) {
    return false;
}

} // namespace virella::score

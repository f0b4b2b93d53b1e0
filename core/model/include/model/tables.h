// The song's fixed-layout tables: track settings, song settings, meter-map entries and
// bookmarks, byte for byte as song, undo and setup files store them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace virella {

inline constexpr int kTracks = 64;
inline constexpr uint32_t kMaxEvents = 128000; // per track, DATA_END included
inline constexpr int kMaxMeters = 100;
inline constexpr int kMaxBookmarks = 100;
// At 7 bytes an entry this gives 63700 bytes, which still fits the 16-bit size in the ring header.
inline constexpr int kMaxConductor = 9100;
inline constexpr int kCommentsSize = 1025; // 1024 characters and a NUL
// 12 characters and a NUL, the longest result of database_file_name().
inline constexpr int kDbNameSize = 13;
inline constexpr uint16_t kResolution = 480;

#pragma pack(push, 1)
// Field order and sizes are the stored layout, so a new setting can only take over unused bytes;
// inserting one would shift everything after it. The number in an unused field's name is its byte
// offset, here and in SongInfo.
struct TrkInfo {
    uint8_t channel = 0; // 0 = off, 1..16 = play every channel message on this channel
    uint8_t unused1 = 0;
    uint8_t port = 0;
    uint8_t unused3 = 0;
    uint8_t play_status = 1; // 1 Play, 2 Mute
    uint8_t unused5 = 0;
    // Patch, bank and volume are stored one higher than the value they stand for, which frees 0 to
    // mean none: patch 1 is program 0, and patch 128 is program 127.
    uint8_t patch = 0; // 0 none, 1..128 program 0..127
    uint8_t unused7 = 0;
    uint8_t selected = 0;
    uint8_t unused9 = 0;
    uint8_t mode = 0; // 0 Linear, 1 Loop, 2 Link, 3 Setup
    uint8_t unused11 = 0;
    uint8_t pan = 64;
    uint8_t unused13 = 0;
    // bank_select_records() returns no bytes for a stored bank of 0.
    uint16_t bank = 0; // 0 none, 1..16384 bank 0..16383
    int8_t pitch = 0;
    uint8_t unused17 = 0;
    uint8_t volume = 0; // 0 none, 1..128 volume 0..127
    uint8_t unused19 = 0;
    // 20 characters and a NUL.
    char name[21] = {};
    // Starts at the odd offset 41, so reach the elements through the struct; an ordinary uint16_t
    // pointer to them would be misaligned.
    uint16_t links[64] = {};
    uint8_t link_index = 0;
    uint8_t bank_method = 0;
    char instrument[21] = {};
};

// Mostly 16-bit fields, with switches held as 0 or 1. The 32-bit times fall on offsets such as 22
// and 134, which are not multiples of 4, so without the packing the compiler would insert padding
// and break the stored layout.
struct SongInfo {
    uint16_t tempo = 120;
    uint16_t tempo_min = 1;
    uint16_t tempo_max = 300;
    uint16_t meter_beats = 4;
    uint16_t meter_unit = 4;
    uint16_t leadin_beats = 4;
    uint16_t leadin_record = 0;
    uint16_t leadin_play = 0;
    uint16_t auto_rewind = 0;
    uint16_t start_enable = 0;
    uint16_t stop_enable = 0;
    uint32_t start_time = 0;
    uint32_t stop_time = 0;
    uint16_t metro_record = 0;
    uint16_t metro_play = 0;
    uint16_t metro_accent = 1;
    uint16_t metro_sound = 1;
    // Fills bytes 38 to 45, so that chan_filter starts at 46.
    uint8_t unused38[8] = {};
    // All sixteen ones are written out because a shorter initialiser would leave the remaining
    // channels at 0.
    uint16_t chan_filter[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint16_t overdub = 1;
    uint16_t echo = 5;
    uint16_t resolution = kResolution;
    uint16_t key = 0;
    uint8_t unused86[32] = {};
    uint16_t reserved118 = 0;
    // Unlike its neighbour, this starts at 1, and a default-built block stores that value.
    uint16_t reserved120 = 1;
    uint16_t chase_controllers = 1;
    uint16_t zero_controllers = 1;
    uint16_t send_programs = 0;
    uint16_t send_volume = 1;
    uint16_t send_pan = 1;
    uint16_t punch_enable = 0;
    uint32_t punch_in = 0;
    uint32_t punch_out = 0;
    uint16_t record_tempo = 0;
    uint16_t follow_track = 0;
    uint8_t unused146[18] = {};
};

// Entries are kept with rising bar numbers, the first at bar 1; a meter holds until the next
// entry's bar.
struct MeterEntry {
    uint16_t bar = 1; // 1-based bar where the meter starts
    uint16_t beats = 4;
    uint16_t unit = 4;
};

// The name takes 21 bytes, which puts time at an odd offset.
struct Bookmark {
    char name[21] = {};
    uint32_t time = 0;
};
#pragma pack(pop)

// These checks stop the build when a field moves. The sums can be followed by hand: name at 20
// plus 21 bytes gives links at 41, and 64 links of 2 bytes give link_index at 169.
static_assert(sizeof(TrkInfo) == 192);
static_assert(offsetof(TrkInfo, port) == 2 && offsetof(TrkInfo, play_status) == 4);
static_assert(offsetof(TrkInfo, patch) == 6 && offsetof(TrkInfo, selected) == 8);
static_assert(offsetof(TrkInfo, mode) == 10 && offsetof(TrkInfo, pan) == 12);
static_assert(offsetof(TrkInfo, bank) == 14 && offsetof(TrkInfo, pitch) == 16);
static_assert(offsetof(TrkInfo, volume) == 18 && offsetof(TrkInfo, name) == 20);
static_assert(offsetof(TrkInfo, links) == 41 && offsetof(TrkInfo, link_index) == 169);
static_assert(offsetof(TrkInfo, bank_method) == 170 && offsetof(TrkInfo, instrument) == 171);

// The last field starts at 146 and takes 18 bytes, which makes 164.
static_assert(sizeof(SongInfo) == 164);
static_assert(offsetof(SongInfo, meter_unit) == 8 && offsetof(SongInfo, start_time) == 22);
static_assert(offsetof(SongInfo, stop_time) == 26 && offsetof(SongInfo, metro_sound) == 36);
static_assert(offsetof(SongInfo, chan_filter) == 46 && offsetof(SongInfo, overdub) == 78);
static_assert(offsetof(SongInfo, resolution) == 82 && offsetof(SongInfo, key) == 84);
static_assert(offsetof(SongInfo, reserved118) == 118 && offsetof(SongInfo, reserved120) == 120);
static_assert(offsetof(SongInfo, chase_controllers) == 122 && offsetof(SongInfo, send_pan) == 130);
static_assert(offsetof(SongInfo, punch_enable) == 132 && offsetof(SongInfo, punch_in) == 134);
static_assert(offsetof(SongInfo, punch_out) == 138 && offsetof(SongInfo, record_tempo) == 142);
static_assert(offsetof(SongInfo, follow_track) == 144);

static_assert(sizeof(MeterEntry) == 6);
static_assert(sizeof(Bookmark) == 25 && offsetof(Bookmark, time) == 21);

// What the manager reports at start-up and the song settings take as their defaults.
struct ManagerDefaults {
    // Declared after the packing ends and without layout checks, since this struct is not one of
    // the stored tables.
    uint16_t tempo = 120;
    uint16_t beats_per_bar = 4;
    uint16_t ticks_per_beat = 480;
    uint16_t leadin_beats = 4;
    uint16_t accent = 1;
    uint16_t metro_sound = 1;
};

// Called without an argument, it works from the initial values above: tempo 120, 4 beats and 480
// ticks.
SongInfo make_default_songinfo(const ManagerDefaults& manager = {});

} // namespace virella

/*
 * Stores the song defaults, three directories and the instrument database name as a raw image of
 * SetupFileLayout, and loads them back. Writing fills the struct from a SetupData and hands its
 * bytes to the file replacer; reading fetches the head of the file, validates it and returns a
 * status with the data. The last two functions move the same settings between a SetupData and a
 * Song.
 */
#include "files/setup_file.h"

#include "files/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace virella {

namespace {

template <size_t N> void put_text(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    // Copies at most N - 1 bytes, so longer text is cut and the last byte stays zero.
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

template <size_t N> std::string get_text(const char (&field)[N]) {
    // The bound keeps a field with no zero byte from being read past its end.
    return std::string(field, strnlen(field, N));
}

} // namespace

std::vector<uint8_t> setup_file_bytes(const SetupData& d) {
    SetupFileLayout f{};
    f.version = kSetupVersion;
    f.defaults = d.defaults;
    put_text(f.song_dir, d.song_dir);
    put_text(f.layout_dir, d.layout_dir);
    put_text(f.mutemap_dir, d.mutemap_dir);
    put_text(f.instrument_db, d.instrument_db);
    const auto* p = reinterpret_cast<const uint8_t*>(&f);
    return std::vector<uint8_t>(p, p + sizeof f);
}

int write_setup_file(const std::string& path, const SetupData& data) {
    return write_file_replacing(path, setup_file_bytes(data));
}

SetupRead parse_setup_file(const std::vector<uint8_t>& bytes) {
    SetupRead r;
    if (bytes.size() < 2) {
        r.status = SetupStatus::short_file;
        return r;
    }
    // Low byte first: bytes 2, 1 give 258.
    const uint16_t version = uint16_t(bytes[0] | bytes[1] << 8);
    // Tested before the full length, so a shorter file of another version reports wrong_version,
    // not short_file.
    if (version != kSetupVersion) {
        r.status = SetupStatus::wrong_version;
        return r;
    }
    if (bytes.size() < sizeof(SetupFileLayout)) {
        r.status = SetupStatus::short_file;
        return r;
    }
    SetupFileLayout f;
    std::memcpy(&f, bytes.data(), sizeof f);
    // Every tick conversion divides by these: a file holding 0 would make the song unusable.
    if (f.defaults.resolution == 0 || !valid_meter(f.defaults.meter_beats, f.defaults.meter_unit)) {
        r.status = SetupStatus::bad_values;
        return r;
    }
    r.status = SetupStatus::ok;
    r.data.defaults = f.defaults;
    r.data.song_dir = get_text(f.song_dir);
    r.data.layout_dir = get_text(f.layout_dir);
    r.data.mutemap_dir = get_text(f.mutemap_dir);
    r.data.instrument_db = get_text(f.instrument_db);
    return r;
}

SetupRead read_setup_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    const int err = read_file_head(path, bytes, sizeof(SetupFileLayout));
    if (err != 0) {
        SetupRead r;
        r.status = err == ENOENT ? SetupStatus::missing : SetupStatus::error;
        r.error = err;
        return r;
    }
    return parse_setup_file(bytes);
}

SetupData setup_from_song(Song& song, const SetupData& dirs) {
    // Changes the song too: its current settings become its defaults.
    song.default_songinfo = song.songinfo;
    SetupData d = dirs;
    d.defaults = song.default_songinfo;
    d.instrument_db.assign(song.instrument_db.data(),
                           strnlen(song.instrument_db.data(), kDbNameSize));
    return d;
}

void apply_setup(Song& song, const SetupData& d) {
    // Must come first, as the last call copies these defaults into the current settings.
    song.default_songinfo = d.defaults;
    set_instrument_db(song, d.instrument_db.c_str());
    copy_into_songinfo(song, song.default_songinfo);
}

} // namespace virella

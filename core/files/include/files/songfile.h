// The song file (current format, "WV" magic), the older format without magic, and the
// comments file beside a song.
#pragma once
#include "files/result.h"
#include "model/song.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace virella {

inline constexpr int16_t kSongFileVersion = 105;

// The largest song file a valid song gives: every track full of system-exclusive events (8
// bytes and a 4-byte count each), every chain block used, every table full. The older format
// is smaller still. A larger file is refused before it is read.
inline constexpr uint64_t kMaxSongFileBytes =
    12968 + uint64_t(kTracks) * kMaxEvents * 12 + uint64_t(SysexTable::kMaxBlocks) * 512 + 2 +
    7 * kMaxConductor + 2 + 6 * kMaxMeters + 2 + 25 * kMaxBookmarks + kDbNameSize + 4;

// Reads either format. On failure the song is exactly as it was.
FileResult read_song(Song& song, std::span<const uint8_t> bytes);
FileResult read_song_file(Song& song, const std::string& path);
// The older format alone (the bytes of a file without the magic).
FileResult read_old_song(Song& song, std::span<const uint8_t> bytes);

std::vector<uint8_t> write_song(const Song& song);
// Writes beside the target and renames; the old file survives a failed write.
FileResult write_song_file(const Song& song, const std::string& path);

// The song file's name with the extension ".TXT" (".txt" when the song's is lower case).
std::string comments_path(const std::string& song_path);
// The comment text becomes the file's first 1024 bytes; a missing file changes nothing.
FileResult read_comments(Song& song, std::span<const uint8_t> bytes);
FileResult read_comments_file(Song& song, const std::string& song_path);
FileResult write_comments_file(const Song& song, const std::string& song_path);

} // namespace virella

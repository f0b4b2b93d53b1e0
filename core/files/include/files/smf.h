// Standard MIDI Files (format 0 and 1) into the song model and back out of it.
#pragma once
#include "files/result.h"
#include "model/song.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace virella {

// The latest time an event of a song may carry. Above it stays room for a track's end, which
// moves to the next bar (at most 255 whole notes at any resolution, under 2^26 ticks), so
// that no time passes 32 bits. The importer clamps later times to it.
inline constexpr uint32_t kMaxSongTime = 0xF0000000;

// The largest delta time a Standard MIDI File can carry (four bytes of seven bits).
inline constexpr uint32_t kMaxSmfDelta = 0x0FFFFFFF;

// No file larger than this can import: at most 66 file tracks are read, each of at most
// kMaxEvents events (seven bytes each at most, sixteen allowed here so that meta events may
// sit beside them), and all system-exclusive data fits the song's chain blocks. A larger
// file is refused before it is read.
inline constexpr uint64_t kMaxSmfFileBytes =
    uint64_t(66) * kMaxEvents * 16 + uint64_t(SysexTable::kMaxBlocks) * 512 + (1u << 20);

// The values the "MIDI_FILE_OPTIONS" dialog gathers.
struct ImportOptions {
    bool merge = false;     // load over the tracks from the first selected one; else New first
    bool keep_tempo = true; // tempo events change the song tempo and the conductor
    bool keep_meter = true; // time signatures change the song meter and the meter map
};

// The values the "EXPORT" dialog gathers.
struct ExportOptions {
    bool selected_only = false;
    bool tempo = true; // write the conductor's tempo entries
    bool meter = true; // write the conductor's meter entries
};

// Imports a file's bytes. On failure the song is exactly as it was; on success it holds the
// file's tracks at 480 ticks per quarter note whatever the file's division.
FileResult import_smf(Song& song, std::span<const uint8_t> bytes, const ImportOptions& options);
FileResult import_smf_file(Song& song, const std::string& path, const ImportOptions& options);

// A format-1 file: the conductor track, then one track per exported song track. A gap longer
// than a delta time can hold is bridged by empty text events at the largest delta, so every
// event keeps its time. Empty when the song cannot be written: a Link track whose patterns,
// played back to back, end past kMaxSongTime.
std::vector<uint8_t> write_smf(const Song& song, const ExportOptions& options);
// Writes beside the target and renames, so a failed export leaves the old file whole.
FileResult export_smf_file(const Song& song, const std::string& path, const ExportOptions& options);

} // namespace virella

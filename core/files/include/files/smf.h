// Standard MIDI Files (format 0 and 1) into the song model and back out of it.
#pragma once
#include "files/result.h"
#include "model/song.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace virella {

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

// A format-1 file: the conductor track, then one track per exported song track.
std::vector<uint8_t> write_smf(const Song& song, const ExportOptions& options);
// Writes beside the target and renames, so a failed export leaves the old file whole.
FileResult export_smf_file(const Song& song, const std::string& path, const ExportOptions& options);

} // namespace virella

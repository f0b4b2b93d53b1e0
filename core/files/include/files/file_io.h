// Whole-file reads and writes that never leave a half-written file in place of an old one.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace virella {

// 0 on success, else the errno of the failure: EFBIG (before anything is read) for a file
// larger than max_size, ENOMEM when its bytes cannot be held.
int read_whole_file(const std::string& path, std::vector<uint8_t>& out,
                    uint64_t max_size = UINT64_MAX);
// Reads at most the first max_bytes of the file; 0 or an errno.
int read_file_head(const std::string& path, std::vector<uint8_t>& out, size_t max_bytes);
// Replaces path whole with bytes (through a temporary file beside it). A read-only target is
// refused with EACCES and stays as it was.
int write_file_replacing(const std::string& path, std::span<const uint8_t> bytes);

// The text of the file-error box: "%s: %s" with the error's description and the file name.
std::string file_error_text(int error, const std::string& path);

// True when the name, in upper case, contains ".MID": such a file is a Standard MIDI File,
// any other a song file.
bool is_midi_file_name(const std::string& name);

} // namespace virella

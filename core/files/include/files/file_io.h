// Whole-file reads and writes that never leave a half-written file in place of an old one.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace virella {

// 0 on success, else the errno of the failure.
int read_whole_file(const std::string& path, std::vector<uint8_t>& out);
// Writes a temporary file beside path, flushes it to the disk and renames it over path.
int write_file_replacing(const std::string& path, std::span<const uint8_t> bytes);

// The text of the file-error box: "%s: %s" with the error's description and the file name.
std::string file_error_text(int error, const std::string& path);

} // namespace virella

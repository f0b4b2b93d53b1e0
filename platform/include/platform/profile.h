// Profile (INI) files with the semantics the suite's programs expect of them: sections, keys,
// defaults, key and section lists in a caller's buffer, writes that reach the file at once.
#pragma once
#include <string>

namespace platform {

// The directory that stands in for the Windows directory: $VIRELLA_HOME, else
// $XDG_CONFIG_HOME/virella, else ~/.config/virella. Created on first use.
std::string windows_directory();
// Its "system" subfolder.
std::string system_directory();

// A file name without a directory part names a file in the Windows directory.
std::string profile_path(const char* file);

// Copies the value of key in section into buffer (at most size - 1 characters, NUL-terminated)
// and returns the number of characters copied. A missing section, key or file gives def.
// key == nullptr copies the section's key names, each NUL-terminated, the list ended by one
// more NUL (a missing or empty section gives def, itself then double-NUL-terminated);
// section == nullptr copies the section names the same way. A list that does not fit is cut at
// size - 2 and the return value is size - 2. Section and key names compare case-insensitively.
int get_profile_string(const char* section, const char* key, const char* def, char* buffer,
                       int size, const char* file);

// Reads the value as a decimal integer (leading digits; a missing key or no digits give def).
int get_profile_int(const char* section, const char* key, int def, const char* file);

// Writes key=value into section, creating file and section as needed; value == nullptr removes
// the key, key == nullptr removes the section. The file is replaced whole (written beside it,
// then renamed), so a failed write leaves the old file. Returns false when it cannot be written.
bool write_profile_string(const char* section, const char* key, const char* value,
                          const char* file);

} // namespace platform

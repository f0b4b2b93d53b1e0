// Loading shared libraries by file name, in place of LoadLibrary and GetProcAddress.
#pragma once
#include <string>

namespace platform {

using ModuleHandle = void*;

// The directory holding the drivers and the suite's own libraries: $VIRELLA_DRIVER_DIR, else
// the library directory of the installation.
std::string driver_directory();

// Where this user's drivers are installed: the driver directory when it can be written (a build
// tree, a folder of one's own), else the system folder of the configuration directory.
std::string driver_install_directory();
// The file a driver key (a bare file name) names: the copy installed in the configuration's
// system folder when there is one, else the driver directory's.
std::string driver_path(const std::string& key);

// Loads a library. A bare file name (no '/') is looked up in driver_directory() first, then as
// given. Returns nullptr on failure and, when error is given, the loader's reason.
ModuleHandle load_module(const std::string& file, std::string* error = nullptr);
void* module_symbol(ModuleHandle module, const char* name);
void free_module(ModuleHandle module);

// True when name can only name a file directly inside a directory: not empty, no '/' or '\\',
// no "..", no control characters. Driver keys must be such names.
bool is_bare_file_name(const std::string& name);

} // namespace platform

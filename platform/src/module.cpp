#include "platform/module.h"

#include "platform/profile.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The directory this library was loaded from: in the build tree the lib/ folder where the
// drivers land too; installed, lib/virella (or a virella/ folder beside it).
std::string library_directory() {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&driver_directory), &info) || !info.dli_fname) return ".";
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    if (dir.empty()) dir.push_back('/');
    if (is_directory(dir + "/virella")) dir += "/virella";
    return dir;
}

} // namespace

std::string driver_directory() {
    const char* env = std::getenv("VIRELLA_DRIVER_DIR");
    if (env && *env) return env;
    static const std::string dir = library_directory();
    return dir;
}

std::string driver_install_directory() {
    const std::string dir = driver_directory();
    if (is_directory(dir) && ::access(dir.c_str(), W_OK) == 0) return dir;
    return system_directory();
}

std::string driver_path(const std::string& key) {
    const std::string own = windows_directory() + "/system/" + key;
    if (is_file(own)) return own;
    return driver_directory() + "/" + key;
}

ModuleHandle load_module(const std::string& file, std::string* error) {
    std::string path = file;
    if (file.find('/') == std::string::npos) {
        // A library found in the driver directory is the one meant: if it fails to load, that
        // failure is reported rather than hidden by a same-named library elsewhere.
        const std::string beside = driver_directory() + "/" + file;
        if (is_file(beside)) path = beside;
    }
    ::dlerror();
    void* handle = file.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) {
        const char* why = ::dlerror();
        *error = why ? why : "empty file name";
    }
    return handle;
}

void* module_symbol(ModuleHandle module, const char* name) {
    if (!module || !name) return nullptr;
    return ::dlsym(module, name);
}

void free_module(ModuleHandle module) {
    if (module) ::dlclose(module);
}

bool is_bare_file_name(const std::string& name) {
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

} // namespace platform

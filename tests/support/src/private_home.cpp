/*
 * Builds the directories from nothing and returns at the first failure, before either environment
 * variable is changed.
 */
#include "testing/private_home.h"

#include <cstdlib>

namespace virella::test {

namespace fs = std::filesystem;

bool make_private_home(const fs::path& base) {
    std::error_code ec;
    // create_directories returns false for a directory that already exists, so base must be
    // emptied first.
    fs::remove_all(base, ec);
    if (!fs::create_directories(base / "home", ec) || !fs::create_directories(base / "run", ec))
        return false;
    fs::permissions(base / "run", fs::perms::owner_all, ec);
    if (ec) return false;
    setenv("VIRELLA_HOME", (base / "home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base / "run").c_str(), 1);
    return true;
}

} // namespace virella::test

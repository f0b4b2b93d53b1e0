// A settings directory and a runtime directory of a test's own, so that the manager service it
// starts, and its lock and socket, are nobody else's.
#pragma once
#include <filesystem>

namespace virella::test {

// Empties base and makes base/home (VIRELLA_HOME) and base/run (XDG_RUNTIME_DIR, owner only,
// as a runtime directory must be), and points the two variables at them. False when a
// directory cannot be made.
bool make_private_home(const std::filesystem::path& base);

} // namespace virella::test

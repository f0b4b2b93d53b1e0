// Replacing a file whole: the new bytes go to a temporary file beside the target, reach the
// disk, and are renamed over it, so that a reader sees the old file or the new one, never half.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

// 0 on success, else an errno value; on failure the old file is untouched and no temporary
// file is left. A symbolic link is followed to the file it names. A target that exists keeps
// its mode; a new one gets 0666 less the process's umask (applied by the kernel at creation,
// so the umask is never changed, which would race with other threads). A target that cannot
// be written (no write bit at all, or one that the caller may not open for writing) is
// refused with EACCES, as an open for writing would refuse it; a directory with EISDIR.
int replace_file_atomically(const std::string& path, const void* data, size_t size);

} // namespace platform

/*
 * Loads files into byte vectors and hands writes to the platform's atomic replace. Both read
 * functions open the path, pass the descriptor to one shared helper that checks and reads it, and
 * close it themselves. Failures travel as errno values with 0 for success, and file_error_text()
 * turns such a value into the text shown to the user.
 */
#include "files/file_io.h"

#include "platform/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace virella {

namespace {

// Reads a regular file: all of it when whole (refused above max_size), else its first
// max_size bytes.
int read_open_file(int fd, std::vector<uint8_t>& out, uint64_t max_size, bool whole) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno ? errno : EINVAL;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    const uint64_t size = uint64_t(st.st_size);
    // Checked before the buffer is sized, so an oversized file costs no memory. A head read skips
    // this and is cut instead: 5000 bytes with a limit of 1024 gives 1024.
    if (whole && size > max_size) return EFBIG;
    try {
        out.clear();
        out.resize(size_t(std::min(size, max_size)));
    } catch (const std::bad_alloc&) {
        out = {};
        return ENOMEM;
    }
    size_t got = 0;
    // read() may deliver fewer bytes than asked or be interrupted by a signal, hence the loop.
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    // If the file shrank after fstat, this drops the zeros that resize() put in the unread part.
    out.resize(got);
    return 0;
}

} // namespace

int read_whole_file(const std::string& path, std::vector<uint8_t>& out, uint64_t max_size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int err = read_open_file(fd, out, max_size, true);
    ::close(fd);
    return err;
}

int read_file_head(const std::string& path, std::vector<uint8_t>& out, size_t max_bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int err = read_open_file(fd, out, max_bytes, false);
    ::close(fd);
    return err;
}

int write_file_replacing(const std::string& path, std::span<const uint8_t> bytes) {
    return platform::replace_file_atomically(path, bytes.data(), bytes.size());
}

std::string file_error_text(int error, const std::string& path) {
    return std::string(std::strerror(error)) + ": " + path;
}

bool is_midi_file_name(const std::string& name) {
    std::string upper = name;
    // The unsigned char parameter matters: toupper() is undefined for negative values, which bytes
    // above 127 can give as plain char.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    // The match may lie anywhere, so "song.midi" counts too.
    return upper.find(".MID") != std::string::npos;
}

} // namespace virella

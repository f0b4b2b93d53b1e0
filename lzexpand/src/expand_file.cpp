/*
 * Expands a file wholly in memory: the source is read and decoded before any output is created, so
 * a bad source leaves nothing to clean up. The output then gets its bytes, permissions, sync and
 * times, in that order, before the rename. Descriptors close themselves on every return path.
 */
#include "lzexpand/lzexpand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace lzexpand {

namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

Result read_all(int fd, std::vector<uint8_t>& data) {
    struct stat st {};
    // Only a regular file has a size to allocate by; bytes appended after this point are not read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Result::cannot_read;
    try {
        data.resize(size_t(st.st_size));
    } catch (const std::bad_alloc&) {
        return Result::no_memory;
    }
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Result::cannot_read; // the file shrank while read
        done += size_t(n);
    }
    return Result::ok;
}

bool write_all(int fd, const std::vector<uint8_t>& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

Result expand_file(const std::string& source, const std::string& dest, unsigned mode) {
    Fd in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return Result::cannot_read;
    std::vector<uint8_t> packed, data;
    if (Result r = read_all(in.fd, packed); r != Result::ok) return r;
    if (Result r = expand(packed, data); r != Result::ok) return r;
    struct stat st {};
    ::fstat(in.fd, &st);

    std::string temp = dest + ".partXXXXXX";
    Fd out{::mkostemp(temp.data(), O_CLOEXEC)};
    if (out.fd < 0) return Result::cannot_create;
    // mkostemp creates the file for its owner alone, so the permissions are set here; the mask
    // turns 04755 into 0755.
    const bool written =
        write_all(out.fd, data) && ::fchmod(out.fd, mode & 0777) == 0 && ::fsync(out.fd) == 0;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    // Times follow the last write, which would change them again.
    if (!written || ::futimens(out.fd, times) != 0 || ::rename(temp.c_str(), dest.c_str()) != 0) {
        ::unlink(temp.c_str());
        // A failure after the data were written, in setting times or renaming, reports
        // cannot_create.
        return written ? Result::cannot_create : Result::cannot_write;
    }
    return Result::ok;
}

} // namespace lzexpand

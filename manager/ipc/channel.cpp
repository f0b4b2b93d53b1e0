/*
 * Moves records and file descriptors between processes over a Unix SOCK_SEQPACKET socket and maps
 * memory they share. A private runtime directory yields the socket's path, on which one side
 * listens and the other connects. Each record is a Header followed by a fixed part and a payload;
 * the receiver gets the last two joined in one body. A block made by create_shared_block can
 * travel as a descriptor beside a record, and map_client_block checks and maps it at the other
 * end. Calls share no state but a receive buffer kept per thread.
 */
#include "channel.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace midiplx::ipc {

namespace {

// The largest record receive_packet accepts. A longer one is cut by the kernel, flagged MSG_TRUNC
// and refused.
constexpr size_t max_record = sizeof(Header) + sizeof(Call) + max_payload + 64;
constexpr int max_fds = 4;

std::string octal_mode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

// Why dir cannot serve as this user's private directory, or "" when it can.
std::string private_directory(const std::string& dir) {
    const std::string what = "the runtime directory " + dir;
    // An existing directory is accepted here, since an earlier run may have made it; the checks
    // below then decide whether it will do.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot create " + what + ": " + std::strerror(errno);
    struct stat st {};
    // lstat does not follow a symbolic link, so a link under this name fails the directory test
    // instead of passing for its target.
    if (lstat(dir.c_str(), &st) != 0) return "cannot read " + what + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return what + " is not a directory";
    if (st.st_uid != getuid())
        return what + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    // Any permission bit for group or others refuses the directory: 0750 & 0077 leaves 0050, while
    // 0700 leaves 0.
    if ((st.st_mode & 0077) != 0)
        return what + " has mode " + octal_mode(st.st_mode) +
               "; it must be private to its user (0700)";
    return "";
}

} // namespace

// Returns an empty string on failure, and writes error only then. An empty XDG_RUNTIME_DIR counts
// as unset.
std::string runtime_directory(std::string* error) {
    std::string dir;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    bool fallback = !xdg || !*xdg;
    dir = fallback ? "/tmp/virella-" + std::to_string(getuid()) : std::string(xdg) + "/virella";
    std::string why = private_directory(dir);
    if (why.empty()) return dir;
    if (fallback) why += " (XDG_RUNTIME_DIR is not set)";
    if (error) *error = why;
    return std::string();
}

std::string socket_path(const std::string& directory) {
    return directory + "/midiplx.sock";
}
std::string lock_path(const std::string& directory) {
    return directory + "/midiplx.lock";
}

void Packet::close_fds() {
    for (int fd : fds) close(fd);
    fds.clear();
}

// Gathers the three parts into one sendmsg, so they arrive as a single record. The descriptors
// stay the caller's to close, because the receiver gets duplicates. False also covers a full
// socket when nonblocking is set.
bool send_packet(int socket, Kind kind, uint32_t seq, const void* fixed, size_t fixed_size,
                 const void* payload, size_t payload_size, const int* fds, int fd_count,
                 bool nonblocking) {
    if (payload_size > max_payload || fd_count > max_fds) return false;
    Header header{static_cast<uint16_t>(kind), 0, seq};
    iovec iov[3] = {{&header, sizeof header},
                    {const_cast<void*>(fixed), fixed_size},
                    {const_cast<void*>(payload), payload_size}};
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = 3;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * max_fds)];
    if (fd_count > 0) {
        msg.msg_control = control;
        msg.msg_controllen = CMSG_SPACE(sizeof(int) * fd_count);
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        // CMSG_LEN leaves out the trailing padding that CMSG_SPACE counts: for one descriptor on a
        // 64-bit system, 20 bytes against 24. The receiver derives the number of descriptors from
        // this length.
        c->cmsg_len = CMSG_LEN(sizeof(int) * fd_count);
        std::memcpy(CMSG_DATA(c), fds, sizeof(int) * fd_count);
    }
    // With MSG_NOSIGNAL a peer that has gone makes the call fail with EPIPE; otherwise SIGPIPE
    // would end the process.
    int flags = MSG_NOSIGNAL | (nonblocking ? MSG_DONTWAIT : 0);
    ssize_t want = ssize_t(sizeof header + fixed_size + payload_size);
    ssize_t n;
    do n = sendmsg(socket, &msg, flags);
    while (n < 0 && errno == EINTR);
    return n == want;
}

// Builds the same bytes send_packet would send, but in one owned buffer, so that a record can be
// kept and passed to send_record again.
std::vector<uint8_t> make_record(Kind kind, uint32_t seq, const void* fixed, size_t fixed_size,
                                 const void* payload, size_t payload_size) {
    Header header{static_cast<uint16_t>(kind), 0, seq};
    std::vector<uint8_t> record(sizeof header + fixed_size + payload_size);
    std::memcpy(record.data(), &header, sizeof header);
    if (fixed_size) std::memcpy(record.data() + sizeof header, fixed, fixed_size);
    if (payload_size)
        std::memcpy(record.data() + sizeof header + fixed_size, payload, payload_size);
    return record;
}

// Returns 1 when sent, 0 when the socket has no room now and the same record may be tried again,
// -1 when the connection failed.
int send_record(int socket, const std::vector<uint8_t>& record) {
    ssize_t n;
    do n = send(socket, record.data(), record.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n == ssize_t(record.size())) return 1;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) ? 0 : -1;
}

// Returns 1 with a packet, 0 when the peer has closed, -1 on an error or a refused record, -2 on
// timeout. A negative timeout skips the poll and leaves the waiting to recvmsg.
int receive_packet(int socket, Packet& out, int timeout_ms) {
    if (timeout_ms >= 0) {
        pollfd p{socket, POLLIN, 0};
        int r;
        do r = poll(&p, 1, timeout_ms);
        while (r < 0 && errno == EINTR);
        if (r == 0) return -2;
        if (r < 0) return -1;
    }
    // One buffer per thread, reused: a record costs no allocation of its largest size.
    thread_local std::vector<uint8_t> buffer(max_record);
    iovec iov{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * max_fds)];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do n = recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    if (n == 0) return 0;
    if (n < 0) return -1;
    // This forgets the old numbers without closing them, so the descriptors of a reused Packet
    // must already be closed or taken over.
    out.fds.clear();
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            out.fds.push_back(fd);
        }
    }
    // Tested after the descriptors are collected, since the kernel has already installed them in
    // this process and a refused record must not leak them.
    if ((msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || size_t(n) < sizeof(Header)) {
        out.close_fds();
        return -1;
    }
    std::memcpy(&out.header, buffer.data(), sizeof(Header));
    out.body.assign(buffer.begin() + sizeof(Header), buffer.begin() + n);
    return 1;
}

int listen_socket(const std::string& path, std::string* error) {
    sockaddr_un addr{};
    // The path needs room for its terminating zero, hence >=; the strcpy below relies on this.
    if (path.size() >= sizeof addr.sun_path) {
        if (error) *error = "socket path too long: " + path;
        return -1;
    }
    int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    // A socket file left by an earlier run would make bind fail with EADDRINUSE. A live listener's
    // name is removed just the same, so the caller must know that none is running.
    unlink(path.c_str());
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 16) != 0) {
        if (error) *error = "cannot listen on " + path + ": " + std::strerror(errno);
        close(s);
        return -1;
    }
    chmod(path.c_str(), 0600);
    return s;
}

int connect_socket(const std::string& path) {
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) return -1;
    int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// The user id the kernel recorded for the peer when the connection was made, not one the peer
// states in a record; -1 when it cannot be read.
int peer_uid(int socket) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
    return int(cred.uid);
}

bool create_shared_block(size_t bytes, SharedBlock& out) {
    int fd = memfd_create("midiplx-block", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return false;
    // The size must be set before the seals, which forbid changing it afterwards. F_SEAL_SEAL then
    // keeps the set of seals as it is.
    if (ftruncate(fd, off_t(bytes)) != 0 ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        close(fd);
        return false;
    }
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        close(fd);
        return false;
    }
    out = {fd, p, bytes};
    return true;
}

void destroy_shared_block(SharedBlock& block) {
    if (block.address) munmap(block.address, block.bytes);
    if (block.fd >= 0) close(block.fd);
    block = {};
}

bool map_client_block(int fd, size_t min_bytes, MappedBlock& out, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    int seals = fcntl(fd, F_GET_SEALS);
    // Without the shrink seal the owner could shorten the file after it is mapped, and touching a
    // lost page would raise SIGBUS here.
    if (seals < 0 || !(seals & F_SEAL_SHRINK)) return fail("block is not a sealed memfd");
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail("block cannot be read");
    size_t bytes = size_t(st.st_size);
    if (bytes < min_bytes) return fail("block smaller than its ring");
    if (bytes > (size_t(64) << 20)) return fail("block too large");
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Any ring header (14 bytes) plus a 16-bit index plus a record stays inside this.
    size_t reach = 14 + 65536 + 64;
    // Rounds up to whole pages and adds one. With 4096-byte pages a 4096-byte block gives way to
    // reach, 65614 bytes: 17 pages, plus one, reserve 73728 bytes.
    size_t reserved = ((std::max(bytes, reach) + page - 1) / page + 1) * page;
    void* base =
        mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return fail("out of address space");
    size_t mapped = (bytes + page - 1) / page * page;
    // MAP_FIXED replaces the front of the reservation with the file. The rest stays private zeroed
    // memory, so an index beyond the block lands there and not in an unrelated mapping.
    if (mmap(base, mapped, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED) {
        munmap(base, reserved);
        return fail("block cannot be mapped");
    }
    out = {base, bytes, reserved};
    return true;
}

void unmap_client_block(MappedBlock& block) {
    // The whole reservation goes in one call, file pages and private tail together; block.bytes
    // would leave the tail mapped.
    if (block.address) munmap(block.address, block.reserved);
    block = {};
}

} // namespace midiplx::ipc
